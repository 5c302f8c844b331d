// Media sources for the deck tests, registered for test extensions at program start:
//   ".tready"  ready once isMediaReady has been asked N times, N being the number at the end of
//              the file name ("clip-3.tready"; none: ready at once)
//   ".talmost" almost ready at once; completeLoad makes it ready
//   ".tstuck"  almost ready at once; completeLoad does not make it ready
//   ".tnever"  never ready nor almost ready
//   ".tdisp"   created on the display-link thread; ready at once
//   ".tfail"   taken by a class whose initialiser fails
// Every source records what the deck asked of it; a call after its tear-down counts as misuse.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/MediaSource.h"
#include "media/TimeSource.h"

namespace prasket::test {

class TestSource : public MediaSource {
public:
    enum class Kind { Ready, Almost, Stuck, Never, Display };

    TestSource(Kind kind, std::string path, RenderContext* context, Size size, uint32_t videoMemory);
    ~TestSource() override;

    // What the deck handed over at creation.
    const Kind kind;
    const std::string sourcePath;
    RenderContext* const context;
    const Size createdSize;
    const uint32_t videoMemory;

    std::atomic<long> cacheSize{-1};
    std::atomic<int> readyQuestions{0};
    std::atomic<int> completeLoads{0};
    std::atomic<int> prepareForEjects{0};
    std::atomic<int> mainThreadDeallocs{0};

    // MediaSource
    bool areImagesAvailableNow() override { return true; }
    void setMediaTime(double, int, double, int, double) override {}
    unsigned prepareFrames(unsigned) override { return 0; }
    bool bindFrame(unsigned) override { return false; }
    uint64_t frameNumber() override { return 0; }
    void completeLoad() override;
    bool isMediaReady() override;
    bool isMediaAlmostReady() override;
    void prepareForEject() override;
    void mainThreadDealloc() override;
    TimeSource* timeSource() override;
    void setCacheSize(long megabytes) override;
    Size size() override { return createdSize; }
    std::string path() override { return sourcePath; }
    bool isMediaBuffered() override { return true; }

    TimeSource clock;

private:
    void noteUse();
    int _readyAfter = 0;
    std::atomic<bool> _completed{false};
};

// Counts over every test source of the program, for leak and misuse checks.
struct TestSourceCounts {
    static std::atomic<long> created;
    static std::atomic<long> tornDown;  // mainThreadDealloc calls
    static std::atomic<long> destroyed;
    static std::atomic<long> misuses;  // calls after tear-down, or a tear-down twice
};

// Registers the test classes (idempotent; also done at program start).
void registerTestSources();

}  // namespace prasket::test
