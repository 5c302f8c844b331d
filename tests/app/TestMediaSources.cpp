/*
 * Provides scripted media sources for deck tests: the file extension picks a kind, and the kind
 * decides how a source answers when asked whether it is ready. Registration gives MediaSource one
 * class object per extension, and the create function behind it builds a TestSource or, for one
 * extension, returns null. The source methods defined here call noteUse before doing their work,
 * so use after tear-down is counted. Counters are atomic, some per source and some for the whole
 * program, so threads can update them without a lock.
 */
#include "TestMediaSources.h"

#include <cctype>
#include <filesystem>

namespace prasket::test {

std::atomic<long> TestSourceCounts::created{0};
std::atomic<long> TestSourceCounts::tornDown{0};
std::atomic<long> TestSourceCounts::destroyed{0};
std::atomic<long> TestSourceCounts::misuses{0};

namespace {

// The number at the end of the file name, 0 without one.
int trailingNumber(const std::string& path)
{
    // stem() drops only the last extension, so "clip-3.tready" leaves "clip-3".
    const std::string stem = std::filesystem::path(path).stem().string();
    size_t digits = stem.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(stem[digits - 1])))
        --digits;
    // For "clip-3" the scan stops at digits = 5 of 6 and stoi reads "3". The early 0 matters
    // because stoi throws on an empty string.
    return digits == stem.size() ? 0 : std::stoi(stem.substr(digits));
}

// The kind is a template argument because these functions are static: there is no object that
// could hold it.
template <TestSource::Kind kind>
struct KindClass {
    static std::vector<std::string> supportedFileExtensions()
    {
        switch (kind) {
            case TestSource::Kind::Ready:
                return {"tready"};
            case TestSource::Kind::Almost:
                return {"talmost"};
            case TestSource::Kind::Stuck:
                return {"tstuck"};
            case TestSource::Kind::Never:
                return {"tnever"};
            case TestSource::Kind::Display:
                return {"tdisp"};
        }
        return {};
    }
    static std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string&) { return nullptr; }
    static bool isAudioOnly() { return false; }
    static bool loadsInDisplayThread() { return kind == TestSource::Kind::Display; }
    static std::vector<std::string> supportedInputKeys() { return {}; }
    static std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* context, Size size,
                                               uint32_t videoMemory)
    {
        return std::make_shared<TestSource>(kind, path, context, size, videoMemory);
    }
};

// No TestSource is built here, so a load that fails leaves the counts untouched.
struct FailingClass {
    static std::vector<std::string> supportedFileExtensions() { return {"tfail"}; }
    static std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string&) { return nullptr; }
    static bool isAudioOnly() { return false; }
    static bool loadsInDisplayThread() { return false; }
    static std::vector<std::string> supportedInputKeys() { return {}; }
    static std::shared_ptr<MediaSource> create(const std::string&, RenderContext*, Size, uint32_t) { return nullptr; }
};

const bool registeredAtStart = (registerTestSources(), true);

}  // namespace

void registerTestSources()
{
    // Static, because the registry is given their addresses and they must outlive this call. Later
    // calls pass the same addresses again.
    static const MediaSourceClassFor<KindClass<TestSource::Kind::Ready>> ready("TestReadySource");
    static const MediaSourceClassFor<KindClass<TestSource::Kind::Almost>> almost("TestAlmostSource");
    static const MediaSourceClassFor<KindClass<TestSource::Kind::Stuck>> stuck("TestStuckSource");
    static const MediaSourceClassFor<KindClass<TestSource::Kind::Never>> never("TestNeverSource");
    static const MediaSourceClassFor<KindClass<TestSource::Kind::Display>> display("TestDisplaySource");
    static const MediaSourceClassFor<FailingClass> failing("TestFailingSource");
    for (const MediaSourceClass* sourceClass :
         std::initializer_list<const MediaSourceClass*>{&ready, &almost, &stuck, &never, &display, &failing})
        MediaSource::registerMediaSourceClass(sourceClass);
    (void)registeredAtStart;
}

// _readyAfter reads sourcePath, not path, which has been moved from by then; this works because
// sourcePath is declared before it in the class.
TestSource::TestSource(Kind kind, std::string path, RenderContext* context, Size size, uint32_t videoMemory)
    : kind(kind),
      sourcePath(std::move(path)),
      context(context),
      createdSize(size),
      videoMemory(videoMemory),
      _readyAfter(kind == Kind::Ready ? trailingNumber(sourcePath) : 0)
{
    ++TestSourceCounts::created;
}

TestSource::~TestSource()
{
    ++TestSourceCounts::destroyed;
}

void TestSource::noteUse()
{
    if (mainThreadDeallocs.load() > 0) ++TestSourceCounts::misuses;
}

void TestSource::completeLoad()
{
    noteUse();
    ++completeLoads;
    if (kind == Kind::Almost) _completed.store(true);
}

bool TestSource::isMediaReady()
{
    noteUse();
    // The question being answered is counted first: with "clip-3" the first three calls return
    // false and the fourth, 4 > 3, returns true. With 0 the first call succeeds.
    const int asked = ++readyQuestions;
    switch (kind) {
        case Kind::Ready:
            return asked > _readyAfter;
        case Kind::Almost:
            return _completed.load();
        case Kind::Display:
            return true;
        case Kind::Stuck:
        case Kind::Never:
            return false;
    }
    return false;
}

bool TestSource::isMediaAlmostReady()
{
    noteUse();
    return kind == Kind::Almost || kind == Kind::Stuck;
}

void TestSource::prepareForEject()
{
    noteUse();
    ++prepareForEjects;
}

void TestSource::mainThreadDealloc()
{
    // Checked before the increment, so the first tear-down is not a misuse and a second one is.
    noteUse();
    ++mainThreadDeallocs;
    ++TestSourceCounts::tornDown;
}

TimeSource* TestSource::timeSource()
{
    noteUse();
    return &clock;
}

void TestSource::setCacheSize(long megabytes)
{
    noteUse();
    cacheSize.store(megabytes);
}

}  // namespace prasket::test
