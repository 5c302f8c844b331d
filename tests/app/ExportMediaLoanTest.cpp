// Lending the decks to an export: the export's context and a frame cache of 400 MB in all while
// it runs, and each deck's context and cache as before afterwards.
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
    } cases[] = {{1000, 200}, {400, 500}, {300, 500}};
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
        EXPECT_EQ(source->cacheSize.load(), entry.cacheMB > 400 ? entry.cacheMB / 2 : 500);
        deck[0]->setCacheSize(500);
    }
    deck[0]->ejectMedia();
}

}  // namespace
}  // namespace prasket
