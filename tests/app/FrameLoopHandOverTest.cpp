// The per-media effect settings around a hand-over: the outgoing media's settings are saved
// before the eject, the incoming media's are loaded after the load, and the same media on both
// decks takes the other deck's settings. Real decks over the test sources, no renderer.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>
#include <string>
#include <vector>

#include "DeckFixture.h"
#include "TestMediaSources.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/FrameLoop.h"
#include "platform/DisplayLock.h"
#include "platform/UserDefaults.h"

namespace prasket {
namespace {

// An effect slot that records the per-media calls, and whether the display lock was held.
class RecordingSlot : public EffectSlot {
public:
    RecordingSlot(std::string name, std::vector<std::string>& log, platform::DisplayLock& lock)
        : name_(std::move(name)), log_(log), lock_(lock)
    {
    }
    void writeEffectSettingFor(const std::string& path) override { note("write", path); }
    void readEffectSettingFor(const std::string& path) override { note("read", path); }
    void copyFromFXManager(EffectSlot& other) override { note("copy from", static_cast<RecordingSlot&>(other).name_); }

private:
    void note(const std::string& what, const std::string& about)
    {
        // Reading and writing files must never happen with the frames locked out.
        log_.push_back(name_ + " " + what + " " + about + (lock_.isLocked() ? " LOCKED" : ""));
    }
    std::string name_;
    std::vector<std::string>& log_;
    platform::DisplayLock& lock_;
};

class FrameLoopHandOverTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::ensureEventLoop();
        test::registerTestSources();
        test::handDecksToFrameLoop(decks, deckManager, loop);
        FrameLoopParts parts;
        parts.mixer.deckManager = &deckManager;
        parts.mixer.services.fxManagers = {&slotA, &slotB, nullptr};
        parts.displayLock = &displayLock;
        loop.setParts(parts);
    }
    void TearDown() override
    {
        for (auto& deck : decks)
            deck->ejectMedia();
        deckManager.setDeck(nullptr, 0);
        deckManager.setDeck(nullptr, 1);
    }
    // Loads the media on the deck and runs the event loop until the frame loop holds it.
    void load(unsigned deck, const std::string& path)
    {
        decks[deck]->loadMedia(path);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            displayLock.lock();
            const bool taken = loop.source(deck) && loop.source(deck)->path() == path;
            displayLock.unlock();
            if (taken) return;
        }
        ADD_FAILURE() << path << " never reached the frame loop";
    }
    static void setAutomatic(bool save, bool load)
    {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setBool(save, "autoSaveFX");
        defaults.setBool(load, "autoLoadFX");
    }

    std::vector<std::string> log;
    platform::DisplayLock displayLock;
    RecordingSlot slotA{"A", log, displayLock};
    RecordingSlot slotB{"B", log, displayLock};
    std::shared_ptr<Deck> decks[2];
    DeckManager deckManager;
    FrameLoop loop;
};

TEST_F(FrameLoopHandOverTest, EffectSettingsFollowTheMediaOutsideTheDisplayLock)
{
    setAutomatic(true, true);
    load(0, "/media/a.tready");
    load(1, "/media/a.tready");  // the same media on deck B
    load(0, "/media/b.tready");
    EXPECT_EQ(log, (std::vector<std::string>{"A read /media/a.tready", "B read /media/a.tready", "B copy from A",
                                             "A write /media/a.tready", "A read /media/b.tready"}));
}

TEST_F(FrameLoopHandOverTest, WithoutAutomaticSettingsOnlyTheSameMediaIsCopied)
{
    setAutomatic(false, false);
    load(0, "/media/a.tready");
    load(1, "/media/a.tready");
    load(0, "/media/b.tready");
    EXPECT_EQ(log, (std::vector<std::string>{"B copy from A"}));
}

}  // namespace
}  // namespace prasket
