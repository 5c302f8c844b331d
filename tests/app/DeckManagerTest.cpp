// The mixer model: which deck a load goes to, the mix and its smoothed copy, the upfaders.
#include "DeckFixture.h"
#include "app/DeckManager.h"

namespace prasket::test {
namespace {

// Both decks record into the one event list of the base fixture, without saying which deck acted.
// The base's own deck is not in the manager.
class DeckManagerFixture : public DeckFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because it sets up the event loop, the test sources and the
        // defaults before any deck is made.
        DeckFixture::SetUp();
        for (unsigned index = 0; index < 2; ++index) {
            auto made = std::make_shared<Deck>();
            attachActions(*made);
            manager.setDeck(made, index);
        }
    }

    DeckManager manager;
};

TEST_F(DeckManagerFixture, LoadGoesToTheDeckOffAir)
{
    struct Case {
        double mix;
        int deck;  // -1: nowhere
    };
    // Both limits belong to the loading side: up to 0.05 a load goes to deck B, from 0.95 to deck
    // A, while 0.0501 already goes nowhere.
    const Case cases[] = {{0.03, 1}, {0.05, 1}, {0.0, 1}, {0.5, -1}, {0.0501, -1}, {0.95, 0}, {0.97, 0}, {1.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mix);
        // Empties both decks, or a path left by the case before would count as a load in this one.
        manager.ejectMedia(0);
        manager.ejectMedia(1);
        manager.setMix(c.mix);
        manager.loadMedia(std::string("/media/clip.tready"));
        for (unsigned index = 0; index < 2; ++index)
            EXPECT_EQ(manager.deck(index)->mediaPath().has_value(), c.deck == static_cast<int>(index)) << index;
    }
    // The mix as last set decides, even while the smoothed crossfader is still on its way.
    manager.setSmoothedMix(0.5);
    // setSmoothedMix() had put both values at 0.5, where a load goes nowhere. That the clip
    // reaches deck B shows that the 0.0 set here decides.
    manager.setMix(0.0);
    manager.ejectMedia(1);
    manager.loadMedia(std::string("/media/clip.tready"));
    EXPECT_TRUE(manager.deck(1)->mediaPath().has_value());
}

// A file that cannot be opened, loaded as a media-bank click loads it (on the deck off air),
// leaves that deck's clip cued and says why.
TEST_F(DeckManagerFixture, AFileThatCannotBeOpenedLeavesTheDeckOffAirAsItWas)
{
    // Deck A is on air at 0.0, so both loads below go to deck B.
    manager.setMix(0.0);
    manager.loadMedia(std::string("/media/cued.tready"));
    const std::shared_ptr<MediaSource> cued = manager.deck(1)->mediaSource();
    ASSERT_TRUE(cued);
    manager.loadMedia(std::string("/media/damaged.tfail"));
    EXPECT_EQ(manager.deck(1)->mediaSource(), cued);
    EXPECT_EQ(manager.deck(1)->mediaPath(), std::optional<std::string>("/media/cued.tready"));
    const std::optional<std::string> failure = manager.deck(1)->takeLoadFailure();
    ASSERT_TRUE(failure);
    // rfind() from position 0 can match only at the very start, so this tests the prefix and
    // leaves the reason open.
    EXPECT_EQ(failure->rfind("Cannot load /media/damaged.tfail: ", 0), 0u) << *failure;
}

TEST_F(DeckManagerFixture, IndexesBeyondTheTwoDecks)
{
    EXPECT_EQ(manager.numDecks(), 2u);
    EXPECT_EQ(manager.deck(2), nullptr);
    EXPECT_EQ(manager.getUpfader(2), 1.0);
    // An index past the decks is ignored on writing and reads as a full upfader, so deck A has to
    // keep its 1.0 below.
    manager.setUpfader(0.25, 2);
    manager.setUpfader(0.5, 1);
    EXPECT_EQ(manager.getUpfader(0), 1.0);
    EXPECT_EQ(manager.getUpfader(1), 0.5);
    Deck* deckA = manager.deck(0);
    manager.setDeck(nullptr, 2);
    EXPECT_EQ(manager.deck(0), deckA);
    manager.loadMedia(std::string("/media/clip.tready"), 2);
    manager.ejectMedia(2);
    // An eject that reached a deck would have been recorded, even from an empty one.
    EXPECT_TRUE(events.empty());
    // A missing deck is skipped.
    manager.setDeck(nullptr, 1);
    manager.ejectMedia(1);
    manager.setLoopsMedia(false);
    EXPECT_TRUE(events.empty());
}

TEST_F(DeckManagerFixture, MixGlidesOrJumps)
{
    manager.setIsSmoothed(true);
    manager.setSmoothedMix(0.0);
    EXPECT_EQ(manager.getSmoothedMix(), 0.0);
    // While smoothing is on, setMix() moves only the target; setSmoothedMix() moves both values at
    // once.
    manager.setMix(1.0);
    EXPECT_EQ(manager.getMix(), 1.0);
    EXPECT_EQ(manager.getSmoothedMix(), 0.0);  // glides only as frames pass
    manager.setSmoothedMix(0.75);
    EXPECT_EQ(manager.getMix(), 0.75);
    EXPECT_EQ(manager.getSmoothedMix(), 0.75);
    manager.setIsSmoothed(false);
    manager.setMix(0.2);
    EXPECT_EQ(manager.getSmoothedMix(), 0.2);
    // The smoothed value is already at the target, so a smoothing step has nothing left to move.
    EXPECT_EQ(manager.smoothMix(), 0.2);
}

TEST_F(DeckManagerFixture, LoopingReachesBothDecksSources)
{
    // Set while the decks are empty: each deck has to remember it and hand it to the source it
    // loads later.
    manager.setLoopsMedia(false);
    for (unsigned index = 0; index < 2; ++index) {
        manager.loadMedia(std::string("/media/clip.tready"), index);
        // Polls by hand instead of waiting for the event loop to run the load timer.
        manager.deck(index)->pollDeckLoadTimer();
        auto* loaded = dynamic_cast<TestSource*>(manager.deck(index)->mediaSource().get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_FALSE(loaded->clock.isLoopingEnabled());
    }
    // Now that sources are loaded, the change has to reach their clocks directly, with no further
    // load or poll.
    manager.setLoopsMedia(true);
    EXPECT_TRUE(manager.deck(0)->timeSource()->isLoopingEnabled());
    EXPECT_TRUE(manager.deck(1)->timeSource()->isLoopingEnabled());
}

}  // namespace
}  // namespace prasket::test
