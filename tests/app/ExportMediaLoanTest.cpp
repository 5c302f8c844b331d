// Lending the decks to an export: the export's context and a frame cache of 400 MB in all while
// it runs, and afterwards each deck's context and its share of the cache preference beside the
// eight pads (a 32nd each, at most 36 MB), so that decks and pads hold no more than the preference.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/ExportMediaChannels.h"
#include "TestMediaSources.h"
#include "render/RenderContext.h"

namespace prasket {
namespace {

class StubContext : public RenderContext {
public:
    bool makeCurrent() override { return true; }
    void doneCurrent() override {}
};

TEST(ExportMediaLoan, TheDecksAreLentAndGivenBackWithTheirCache)
{
    test::registerTestSources();
    StubContext live, exporting;
    DeckManager decks;
    std::shared_ptr<Deck> deck[2] = {std::make_shared<Deck>(), std::make_shared<Deck>()};
    for (unsigned index = 0; index < 2; ++index) {
        deck[index]->setGLContext(&live);
        deck[index]->setCacheSize(500);
        decks.setDeck(deck[index], index);
    }
    deck[0]->loadMedia(std::string("/media/clip.tready"));
    auto source = std::dynamic_pointer_cast<test::TestSource>(deck[0]->mediaSource());
    ASSERT_NE(source, nullptr);

    struct Case {
        long cacheMB;
        long during;  // each deck's cache while lent
        long after;   // and once given back
    } cases[] = {
        {1000, 200, (1000 - 8 * 31) / 2},  // the default: 376 beside pads of 31 each
        {4000, 200, (4000 - 8 * 36) / 2},  // pads at their most
        {400, 500, 500},                   // not lowered: left as it was
        {300, 500, 500},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.cacheMB);
        {
            ExportMediaLoan loan(decks, nullptr, &exporting, entry.cacheMB);
            EXPECT_EQ(deck[0]->glContext(), &exporting);
            EXPECT_EQ(deck[1]->glContext(), &exporting);
            EXPECT_EQ(source->cacheSize.load(), entry.during);
            ExportChannels<Deck> channels = deckExportChannels(decks);
            EXPECT_EQ(channels.mediaPath(0), "/media/clip.tready");
            EXPECT_EQ(channels.mediaPath(1), "");
        }
        EXPECT_EQ(deck[0]->glContext(), &live);
        EXPECT_EQ(source->cacheSize.load(), entry.after);
        EXPECT_EQ(deck[1]->cacheSize(), uint32_t(entry.after));
        for (const auto& each : deck)
            each->setCacheSize(500);
    }
    deck[0]->ejectMedia();
}

}  // namespace
}  // namespace prasket
