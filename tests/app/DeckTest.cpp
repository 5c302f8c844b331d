// The deck's load protocol over test media sources: main-thread loads opened beside the playing
// source and polled by the load timer, display-thread loads made by a second thread and completed
// by the main-thread poll, eject, files that cannot be opened (which leave the deck as it was),
// and the transport state handed to each new source.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>

#include <fstream>
#include <iterator>
#include <thread>

#include "DeckFixture.h"
#include "core/DebugLogger.h"
#include "PumpEvents.h"
#include "media/ImageSource.h"
#include "media/VideoSource.h"
#include "media/TimeSource.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

// One display-link frame: a thread of its own runs the deck's display-thread load.
void runFrame(Deck& deck)
{
    std::thread frame([&deck] {
        if (deck.isLoadedInDisplayThread() && deck.needsDisplayThreadLoad()) deck.doDisplayThreadLoad();
    });
    frame.join();
}

// Frames, main-thread polls and load-timer ticks, as the program runs them.
void runLoad(Deck& deck, int ticks)
{
    for (int tick = 0; tick < ticks; ++tick) {
        runFrame(deck);
        if (deck.isLoadedInDisplayThread() && deck.needsDisplayThreadLoadCompletion()) deck.completeDisplayThreadLoad();
        if (deck.isLoadTimerRunning()) deck.pollDeckLoadTimer();
    }
}

void setUnusualTransport(Deck& deck)
{
    deck.play(true, false);
    deck.setPlayRate(0.5);
    deck.looping(false);
}

TEST_F(DeckFixture, LoadScenarios)
{
    struct Case {
        const char* path;
        bool separateDisplayThread;
        std::vector<std::string> actions;  // none: the file never opened, the deck kept what it had
        bool hasSource;
        bool timerRunning;      // still polling at the end
        int completeLoadCalls;  // on the source
        bool transportCarried;
    };
    const Case cases[] = {
        {"/media/clip-3.tready", true, {"eject", "complete"}, true, false, 0, true},
        {"/media/clip.talmost", true, {"eject", "complete"}, true, false, 1, true},
        // Completed once, still not ready: the poll ends without a complete-load.
        {"/media/clip.tstuck", true, {"eject"}, true, false, 1, true},
        // Still opening: nothing is let go yet, and the timer keeps asking.
        {"/media/clip.tnever", true, {}, false, true, 0, false},
        {"/media/comp.tdisp", true, {"eject", "complete"}, true, false, 0, true},
        // While exporting a display-thread kind is made at once and polled.
        {"/media/comp.tdisp", false, {"eject", "complete"}, true, false, 0, true},
        {"/media/clip.xyz", true, {}, false, false, 0, false},
        {"/media/clip.tfail", true, {}, false, false, 0, false},
        {"/media/CLIP.TREADY", true, {"eject", "complete"}, true, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " separate display thread " << c.separateDisplayThread);
        events.clear();
        deck = std::make_unique<Deck>();
        attachActions(*deck);
        deck->setHasSeparateDisplayThread(c.separateDisplayThread);
        setUnusualTransport(*deck);

        deck->loadMedia(std::string(c.path));
        runLoad(*deck, 10);

        EXPECT_EQ(actions(), c.actions);
        // The eject action comes first, while the deck still holds what it had (here nothing).
        if (!events.empty()) {
            EXPECT_EQ(events[0].source, nullptr);
        }
        const bool loaded = !c.actions.empty();
        EXPECT_EQ(deck->mediaPath(), loaded ? std::optional<std::string>(c.path) : std::nullopt);
        EXPECT_EQ(deck->openingPath(), c.timerRunning ? std::optional<std::string>(c.path) : std::nullopt);
        EXPECT_EQ(deck->isLoadTimerRunning(), c.timerRunning);
        ASSERT_EQ(source() != nullptr, c.hasSource);
        if (!c.hasSource) continue;
        EXPECT_EQ(source()->completeLoads.load(), c.completeLoadCalls);
        if (c.actions.size() == 2) {
            EXPECT_EQ(events[1].source.get(), source());
        }
        EXPECT_EQ(source()->clock.velocity(), c.transportCarried ? -0.5 : 1.0);
        EXPECT_EQ(source()->clock.isLoopingEnabled(), !c.transportCarried);
    }
}

TEST_F(DeckFixture, SourceGetsTheDecksContextSizeAndBudgets)
{
    deck->setVideoMemorySize(20);
    deck->setVideoMemorySize(0);  // ignored
    deck->setCacheSize(150);
    deck->loadMedia(std::string("/media/a.tready"));
    ASSERT_NE(source(), nullptr);
    EXPECT_EQ(source()->videoMemory, 20u);
    EXPECT_EQ(source()->cacheSize.load(), 150);
    EXPECT_EQ(source()->createdSize.width, 320);
    EXPECT_EQ(source()->createdSize.height, 240);
    deck->setCacheSize(60);  // also reaches the current source
    EXPECT_EQ(source()->cacheSize.load(), 60);

    // A display-thread source gets the same.
    deck->loadMedia(std::string("/media/b.tdisp"));
    runLoad(*deck, 1);
    ASSERT_NE(source(), nullptr);
    EXPECT_EQ(source()->videoMemory, 20u);
    EXPECT_EQ(source()->cacheSize.load(), 60);
}

TEST_F(DeckFixture, NewLoadEjectsTheOldSourceAfterTheEjectAction)
{
    deck->loadMedia(std::string("/media/first.tready"));
    runLoad(*deck, 2);
    const std::shared_ptr<MediaSource> first = deck->mediaSource();
    auto* firstSource = dynamic_cast<TestSource*>(first.get());
    ASSERT_NE(firstSource, nullptr);

    deck->setEjectAction(ActionObject<Deck>::actionObject([&](Deck* sender) {
        // The renderer lets go of the old source while the deck still holds it, untouched.
        EXPECT_EQ(sender->mediaSource(), first);
        EXPECT_EQ(firstSource->prepareForEjects.load(), 0);
        record("eject", sender);
    }));
    deck->loadMedia(std::string("/media/second.tready"));
    EXPECT_EQ(firstSource->prepareForEjects.load(), 1);
    EXPECT_EQ(firstSource->mainThreadDeallocs.load(), 1);
    attachActions(*deck);
    runLoad(*deck, 2);
    EXPECT_EQ(actions(), (std::vector<std::string>{"eject", "complete", "eject", "complete"}));
    EXPECT_EQ(deck->title(), std::optional<std::string>("second"));

    deck->ejectMedia();
    EXPECT_EQ(deck->mediaSource(), nullptr);
    EXPECT_EQ(deck->mediaPath(), std::nullopt);
    EXPECT_EQ(deck->title(), std::nullopt);
    EXPECT_EQ(count("eject"), 3);
}

// A main-thread load still polling when a display-thread load replaces it: the timer must not
// complete the new source besides the main-thread poll.
TEST_F(DeckFixture, DisplayThreadLoadIsCompletedOnceWhileTheOldTimerWouldPoll)
{
    deck->loadMedia(std::string("/media/slow.tnever"));
    ASSERT_TRUE(deck->isLoadTimerRunning());
    deck->loadMedia(std::string("/media/comp.tdisp"));
    runFrame(*deck);
    ASSERT_TRUE(deck->needsDisplayThreadLoadCompletion());

    // Give a stray timer many chances to tick before the poll completes the load.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    deck->completeDisplayThreadLoad();
    deck->completeDisplayThreadLoad();  // a second poll finds nothing left to do
    EXPECT_EQ(count("complete"), 1);
    EXPECT_TRUE(deck->isLoadedInDisplayThread());
    EXPECT_FALSE(deck->needsDisplayThreadLoadCompletion());
}

TEST_F(DeckFixture, LoadTimerCompletesThroughTheEventLoop)
{
    deck->loadMedia(std::string("/media/clip-3.tready"));
    ASSERT_TRUE(deck->isLoadTimerRunning());
    QElapsedTimer waited;
    waited.start();
    while (count("complete") == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Let a timer that failed to stop tick a few more times.
    while (waited.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(count("complete"), 1);
    EXPECT_FALSE(deck->isLoadTimerRunning());
    EXPECT_EQ(source()->readyQuestions.load(), 4);
}

TEST_F(DeckFixture, EjectCancelsAPendingDisplayThreadLoad)
{
    deck->loadMedia(std::string("/media/comp.tdisp"));
    ASSERT_TRUE(deck->needsDisplayThreadLoad());
    const long createdBefore = TestSourceCounts::created.load();
    deck->ejectMedia();
    EXPECT_FALSE(deck->needsDisplayThreadLoad());
    deck->doDisplayThreadLoad();  // a frame that read the flag just before the eject
    EXPECT_EQ(TestSourceCounts::created.load(), createdBefore);
    EXPECT_FALSE(deck->needsDisplayThreadLoadCompletion());
    deck->completeDisplayThreadLoad();
    EXPECT_EQ(actions(), (std::vector<std::string>{"eject"})) << "only the eject itself";
}

// A display-thread load is made beside the playing source too: until the poll swaps it in, the
// deck and the renderer keep what plays.
TEST_F(DeckFixture, ADisplayThreadLoadIsSwappedInByThePoll)
{
    deck->loadMedia(std::string("playing.tready"));
    const std::shared_ptr<MediaSource> playing = deck->mediaSource();
    deck->loadMedia(std::string("/media/comp.tdisp"));
    runFrame(*deck);
    EXPECT_EQ(deck->mediaSource(), playing);
    EXPECT_EQ(deck->mediaPath(), std::optional<std::string>("playing.tready"));
    EXPECT_EQ(actions(), (std::vector<std::string>{"eject", "complete"}));
    deck->completeDisplayThreadLoad();
    EXPECT_EQ(deck->mediaPath(), std::optional<std::string>("/media/comp.tdisp"));
    ASSERT_EQ(actions(), (std::vector<std::string>{"eject", "complete", "eject", "complete"}));
    EXPECT_EQ(events[2].source, playing) << "the eject action comes while the deck still holds what played";
    EXPECT_EQ(events[3].source, deck->mediaSource());
}

TEST_F(DeckFixture, TransportAndProgressGoToTheClock)
{
    // Without a source every answer is the empty one, and setters only remember.
    EXPECT_EQ(deck->timeSource(), nullptr);
    EXPECT_FALSE(deck->supportsProgress());
    EXPECT_FALSE(deck->isMediaBuffered());
    EXPECT_EQ(deck->getProgressWith(100), 0.0);
    EXPECT_FALSE(deck->isMediaReady());
    deck->fastForward(true);
    deck->setPlayRate(1.5);
    EXPECT_TRUE(deck->isFastForward());
    EXPECT_EQ(deck->playRate(), 1.5);

    deck->loadMedia(std::string("/media/a.tready"));
    runLoad(*deck, 1);
    TimeSource* clock = deck->timeSource();
    ASSERT_EQ(clock, &source()->clock);
    EXPECT_EQ(clock->velocity(), 3.0);  // fast forward x2 at rate 1.5, handed over at ready
    deck->fastForward(false);
    deck->rewind(true);
    EXPECT_EQ(clock->velocity(), -3.0);
    EXPECT_TRUE(deck->isRewind());
    deck->rewind(false);
    deck->play(false, true);
    EXPECT_EQ(clock->velocity(), 0.0);

    EXPECT_FALSE(deck->supportsProgress());
    clock->setDuration(10.0);
    EXPECT_TRUE(deck->supportsProgress());
    deck->setProgress(0.123456);
    EXPECT_DOUBLE_EQ(deck->getProgress(), 0.123456);
    EXPECT_DOUBLE_EQ(deck->getProgressWith(100), 0.12);
    EXPECT_DOUBLE_EQ(deck->getProgressWith(8), 0.125);
    deck->restart();
    EXPECT_EQ(deck->getProgress(), 0.0);
    EXPECT_TRUE(deck->isMediaBuffered());
    EXPECT_TRUE(deck->isMediaReady());  // asked again once ready: only hands the state over again
}

// A file that cannot be opened, loaded on a deck that plays, leaves the deck playing: no eject
// action reaches the renderer, the source and its path stay, and the log and the messages window
// say which file and why (with no addresses of the program's objects).
TEST_F(DeckFixture, AFileThatCannotBeOpenedLeavesThePlayingSourceAndSaysWhy)
{
    const auto folder = TempHome::path();
    std::ofstream(folder / "notes.txt") << "text";
    std::ofstream(folder / "damaged.tfail") << "not media";
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {(folder / "gone.tfail").string(), "the file is missing"},
        {(folder / "notes.txt").string(), "no media kind opens files of this type"},
        {(folder / "damaged.tfail").string(), "the file could not be opened"},
    };
    DebugLogger::cleanUpDebugLogger();  // the next message makes the log in this test's home
    deck->loadMedia(std::string("playing.tready"));
    const std::shared_ptr<MediaSource> playing = deck->mediaSource();
    ASSERT_TRUE(playing);
    ASSERT_EQ(actions(), (std::vector<std::string>{"eject", "complete"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        deck->loadMedia(c.path);
        EXPECT_EQ(deck->mediaSource(), playing);
        EXPECT_EQ(deck->mediaPath(), std::optional<std::string>("playing.tready"));
        EXPECT_EQ(actions(), (std::vector<std::string>{"eject", "complete"})) << "the renderer kept the source";
        const std::optional<std::string> failure = deck->takeLoadFailure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->rfind("Cannot load " + c.path + ": " + c.reason, 0), 0u) << *failure;
        EXPECT_FALSE(deck->takeLoadFailure());  // shown once
    }
    EXPECT_EQ(dynamic_cast<TestSource*>(playing.get())->prepareForEjects.load(), 0);
    deck->loadMedia(std::string("clip.tready"));
    EXPECT_FALSE(deck->takeLoadFailure());
    EXPECT_EQ(dynamic_cast<TestSource*>(playing.get())->mainThreadDeallocs.load(), 1) << "a file that opens ejects";
    std::ifstream logFile(DebugLogger::sharedDebugLogger()->logPath());
    const std::string log(std::istreambuf_iterator<char>(logFile), {});
    EXPECT_NE(log.find("Loading clip.tready"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot load " + cases[1].path), std::string::npos) << log;
    EXPECT_EQ(log.find("Loading ["), std::string::npos) << log;
}

// A load still opening gives way to the next one or to an eject, and is let go without a word.
TEST_F(DeckFixture, ALoadStillOpeningGivesWayToTheNextLoadOrAnEject)
{
    deck->loadMedia(std::string("playing.tready"));
    const long tornDown = TestSourceCounts::tornDown.load();
    deck->loadMedia(std::string("/media/slow.tnever"));
    ASSERT_EQ(deck->openingPath(), std::optional<std::string>("/media/slow.tnever"));
    deck->loadMedia(std::string("/media/slower.tnever"));
    EXPECT_EQ(TestSourceCounts::tornDown.load(), tornDown + 1);
    EXPECT_EQ(deck->openingPath(), std::optional<std::string>("/media/slower.tnever"));
    EXPECT_EQ(deck->mediaPath(), std::optional<std::string>("playing.tready"));
    deck->ejectMedia();
    EXPECT_EQ(deck->openingPath(), std::nullopt);
    EXPECT_FALSE(deck->isLoadTimerRunning());
    EXPECT_EQ(TestSourceCounts::tornDown.load(), tornDown + 3);  // both opening sources and the one playing
    EXPECT_FALSE(deck->takeLoadFailure());
}

// Movie files that FFmpeg cannot open, played on a deck that plays a clip: the clip stays, and
// the reason says what is wrong with the file.
TEST_F(DeckFixture, AMovieThatCannotBeOpenedSaysWhy)
{
    VideoSource::load();
    const auto clip = mediaFixture("deck-load-clip.mp4", {"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=2", "-c:v",
                                                          "libx264", "-pix_fmt", "yuv420p"});
    const auto sound = mediaFixture("deck-load-sound.mp4", {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac"});
    ASSERT_FALSE(clip.empty() || sound.empty());
    const auto folder = TempHome::path();
    std::ofstream(folder / "text.mp4") << "This is a letter, not a movie.\n";
    std::ofstream(folder / "empty.mov");
    {
        // The first half of a movie whose index comes last: cut short, as by a copy that stopped.
        std::ifstream whole(clip, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(whole), {});
        std::ofstream(folder / "cut.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {(folder / "text.mp4").string(), "the file is not a video"},
        {(folder / "empty.mov").string(), "the file is empty"},
        {(folder / "cut.mp4").string(), "the file is truncated or damaged"},
        {sound.string(), "the file has no video track"},
        {(folder / "gone.mp4").string(), "the file is missing"},
    };
    deck->loadMedia(clip.string());
    ASSERT_TRUE(pumpUntil([&] { return count("complete") == 1; }, 30s));
    const std::shared_ptr<MediaSource> playing = deck->mediaSource();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        deck->loadMedia(c.path);
        std::optional<std::string> failure;
        ASSERT_TRUE(pumpUntil([&] { return bool(failure = deck->takeLoadFailure()); }, 30s));
        EXPECT_EQ(*failure, "Cannot load " + c.path + ": " + c.reason);
        EXPECT_EQ(deck->mediaSource(), playing);
        EXPECT_EQ(deck->mediaPath(), std::optional<std::string>(clip.string()));
        EXPECT_FALSE(deck->isLoadTimerRunning());
    }
    EXPECT_EQ(count("eject"), 1);
    deck->ejectMedia();
}

// A valid picture larger than the image reader decodes is not "damaged": the message says what
// it is. 9000 x 8000 pixels of RGB decode to 274 MB, beyond the reader's limit.
TEST_F(DeckFixture, APictureTooLargeToOpenIsSaidAsSuch)
{
    ImageSource::load();
    const auto picture = mediaFixture("too-large-9000x8000.png", {"-f", "lavfi", "-i", "color=c=red:s=9000x8000",
                                                                  "-frames:v", "1", "-pix_fmt", "rgb24"});
    ASSERT_FALSE(picture.empty()) << "ffmpeg could not make the picture";
    deck->loadMedia(std::string("playing.tready"));
    deck->loadMedia(picture.string());
    EXPECT_EQ(deck->mediaPath(), std::optional<std::string>("playing.tready"));
    const std::optional<std::string> failure = deck->takeLoadFailure();
    ASSERT_TRUE(failure);
    ASSERT_LT(QImageReader::allocationLimit(), 274);
    EXPECT_NE(failure->find(": the picture is 9000 x 8000 pixels, too large to open (274 MB decoded, at most " +
                            std::to_string(QImageReader::allocationLimit()) + " MB)"),
              std::string::npos)
        << *failure;
}

}  // namespace
}  // namespace prasket::test
