// Read-back, still capture and the previews.
#include <gtest/gtest.h>

#include "RendererFixture.h"
#include "render/OpenGLReader.h"

namespace prasket::test {
namespace {

using PreviewTest = RendererTest;

// Checks the pictures that leave the renderer beside its main output: pixel read-back, still
// capture, and the deck, mix and output previews. Apart from the reader test, which fills a
// texture itself, the tests give the decks plain sources, draw with renderFrame, then call the
// capture or preview function and compare single pixels. A preview needs its context and size set
// before it is drawn, and the swap count of its ViewContext tells whether the result was shown.
// bgraAt turns the blue-first bytes into RGBA for these comparisons and expects rows without
// padding.
RGBA bgraAt(const std::vector<uint8_t>& bgra, int width, int x, int row)
{
    // Pixel 1 of row 2 in a picture 5 wide is pixel 2 * 5 + 1 = 11, so its bytes start at 44.
    const uint8_t* p = &bgra[size_t(row * width + x) * 4];
    return {p[2], p[1], p[0], p[3]};
}

// A reader of 5.7 x 3.2 reads 5 x 3 pixels: bottom-up as read, top-down after the flip, blue first.
TEST_F(PreviewTest, ReaderTruncatesSizeReadsBGRAAndFlipsRows)
{
    // The framebuffer is larger than the reader, so a size rounded up to 6 x 4 could be read
    // without trouble and only the checks on width and height would tell.
    RectFramebuffer framebuffer(8, 8);
    glBindTexture(GL_TEXTURE_RECTANGLE, framebuffer.texture());
    const std::vector<uint8_t> ramp = coordinateRamp(8, 8);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
    framebuffer.bind();

    OpenGLReader reader({5.7, 3.2});
    EXPECT_EQ(reader.width(), 5);
    EXPECT_EQ(reader.height(), 3);
    // Five pixels of four bytes, with nothing added at the end of a row; bgraAt depends on that.
    EXPECT_EQ(reader.byteWidth(), 20);
    reader.readFullScreenToBuffer();
    // The ramp stores x in red, y in green and their sum in blue, so each value names the place it
    // was read from. Before the flip, row 0 is y 0.
    EXPECT_EQ(bgraAt(reader.data(), 5, 4, 0), (RGBA{4, 0, 4, 255}));
    EXPECT_EQ(bgraAt(reader.data(), 5, 1, 2), (RGBA{1, 2, 3, 255}));
    reader.flipImageData();
    // With three rows, row r moves to 2 - r: the pixel read in row 2 is now in row 0, and the one
    // from row 0 in row 2.
    EXPECT_EQ(bgraAt(reader.data(), 5, 1, 0), (RGBA{1, 2, 3, 255}));
    EXPECT_EQ(bgraAt(reader.data(), 5, 4, 2), (RGBA{4, 0, 4, 255}));
    RectFramebuffer::unbind();
}

// The capture shows the deck as the input stage drew it, before the deck's channel effect.
TEST_F(PreviewTest, CaptureReturnsTheDecksInputPicture)
{
    // Paints the whole deck blue, a colour the source lacks, so the picture before the effect
    // cannot be mistaken for the one after it.
    class BlueChannelEffect : public OpenGLRendererStages {
        OpenGLFBOKit* renderChannelEffect(OpenGLRenderer& r, int32_t deck, OpenGLFBOKit*,
                                          const RenderChannelAttributes*, double) override
        {
            // The reference is to the renderer's own slot for this deck, so a pipe made in the
            // first call is found again by later ones.
            OpenGLEffectPipe*& pipe = r.pipeEffect(uint32_t(deck));
            if (pipe == nullptr) pipe = NewEffectPipe(16, 8, false, false);
            pipe->fbo->beginUpdate(kProjectionOrthographic, 0);
            glClearColor(0, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            pipe->fbo->endUpdate();
            return pipe->fbo.get();
        }
    };
    OpenGLRenderer& r = makeRenderer(16, 8);
    // Asking before the first frame is allowed and gives an empty image instead of failing.
    EXPECT_TRUE(r.captureImage(0, {16, 8}).empty()) << "no input pipe yet";

    r.setStages(std::make_unique<BlueChannelEffect>());
    std::vector<uint8_t> halves(16 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const RGBA colour = y < 4 ? kRed : kGreen;  // red at the bottom, green on top
            std::copy(colour.begin(), colour.end(), halves.begin() + (y * 16 + x) * 4);
        }
    r.setMediaSource(std::make_shared<TextureSource>(16, 8, halves), 0);
    renderFrame();
    // Without this check the test would also pass if the effect had never run, and the capture
    // would prove nothing.
    EXPECT_TRUE(colourNear(viewPixel(8, 4), kBlue)) << "the output shows the effect";

    const OpenGLRenderer::CapturedImage image = r.captureImage(0, {16, 8});
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 8);
    // The source starts with its bottom row, the capture with its top row: row 0 is y 7 (green)
    // and row 7 is y 0 (red).
    EXPECT_TRUE(colourNear(bgraAt(image.bgra, 16, 3, 0), kGreen)) << "first row is the top";
    EXPECT_TRUE(colourNear(bgraAt(image.bgra, 16, 3, 7), kRed));

    // A smaller size must scale the picture, not crop it. Four rows cut from either end would have
    // a single colour, so one of the two checks below would fail.
    const OpenGLRenderer::CapturedImage half = r.captureImage(0, {8, 4});
    ASSERT_EQ(half.width, 8);
    ASSERT_EQ(half.height, 4);
    EXPECT_TRUE(colourNear(bgraAt(half.bgra, 8, 4, 0), kGreen));
    EXPECT_TRUE(colourNear(bgraAt(half.bgra, 8, 4, 3), kRed));
}

// Gives the preview ring positions chosen by the test and counts the lock calls, which must
// balance.
class RingBuffer : public RenderMediaBuffer {
public:
    void lockInfo() override { ++locks; }
    void unlockInfo() override { ++unlocks; }
    void getDEBUGVariables(double* s, double* c, double* e, double* n, double* b) override
    {
        *s = start, *c = current, *e = end, *n = size, *b = buffered;
    }
    double start = 0, current = 0, end = 0, size = 0, buffered = 0;
    int locks = 0, unlocks = 0;
};

// A 128 x 72 pipeline in a 160 x 120 preview is letterboxed by 15 pixels; the bar lies at
// x 20..140, y 113..117, its marker at x 80.
TEST_F(PreviewTest, DeckPreviewIsLetterboxedWithItsBufferIndicator)
{
    const RGBA darkGrey{26, 26, 26, 255};
    // The width scales by 160 / 128 = 1.25, making the picture 72 * 1.25 = 90 rows high. The 30
    // rows left over are split into 15 below and 15 above, so y 10 is outside the picture and y 16
    // inside.
    OpenGLRenderer& r = makeRenderer(128, 72);
    r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
    auto preview = std::make_shared<ViewContext>(context(), 160, 120);
    r.setPreviewContext(preview, 0);
    r.setPreviewSize({160, 120}, 0);
    renderFrame();

    RingBuffer buffer;
    r.renderPreviewChannel(0, true, &buffer);
    RectFramebuffer& out = *preview->view;
    EXPECT_TRUE(colourNear(out.pixel(80, 60), kRed));
    EXPECT_TRUE(colourNear(out.pixel(80, 10), darkGrey)) << "bar below the picture";
    EXPECT_TRUE(colourNear(out.pixel(80, 16), kRed));
    EXPECT_TRUE(colourNear(out.pixel(19, 115), kBlack)) << "rim";
    // All positions are still zero here. The empty bar must be drawn all the same, without a
    // marker.
    EXPECT_TRUE(colourNear(out.pixel(80, 115), darkGrey)) << "ring size 0: no marker";
    EXPECT_EQ(buffer.locks, 1);
    EXPECT_EQ(buffer.unlocks, 1);
    EXPECT_EQ(preview->swaps, 1);

    // Start lies below current, yet the bar left of the marker must stay dark: only the part ahead
    // of it is lit.
    buffer.size = 100, buffer.current = 50, buffer.start = 40, buffer.end = 90, buffer.buffered = 50;
    // With false as its second argument the call draws but does not swap, so the count stays at 1
    // from the first call.
    r.renderPreviewChannel(0, false, &buffer);
    EXPECT_TRUE(colourNear(out.pixel(80, 115), {255, 255, 255, 255})) << "marker";
    EXPECT_TRUE(colourNear(out.pixel(100, 115), {128, 128, 128, 255})) << "buffered ahead";
    EXPECT_TRUE(colourNear(out.pixel(70, 115), darkGrey)) << "not buffered behind";
    EXPECT_EQ(preview->swaps, 1);

    // Nothing but the buffered count changes, so the marker's turn from white to blue can come
    // from that alone.
    buffer.buffered = 0;
    r.renderPreviewChannel(0, false, &buffer);
    EXPECT_TRUE(colourNear(out.pixel(80, 115), {0, 0, 255, 255})) << "blue marker without buffered frames";
}

// A preview whose window is gone refuses to become current: nothing is drawn into whatever
// surface was current before (here the other deck's preview), and nothing is shown.
TEST_F(PreviewTest, PreviewWhoseContextRefusesDrawsNothing)
{
    // Fails only in makeCurrent; the swap counter is inherited and still works.
    class RefusingContext : public ViewContext {
    public:
        using ViewContext::ViewContext;
        bool makeCurrent() override { return false; }
    };
    OpenGLRenderer& r = makeRenderer(32, 32, kOutputArrangementDecks);
    r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
    r.setMediaSource(TextureSource::solid(8, 8, kBlue), 1);
    auto deckA = std::make_shared<ViewContext>(context(), 32, 32);
    auto gone = std::make_shared<RefusingContext>(context(), 32, 32);
    r.setPreviewContext(deckA, 0);
    r.setPreviewSize({32, 32}, 0);
    r.setPreviewContext(gone, 1);
    r.setPreviewSize({32, 32}, 1);
    // The same context serves deck 1 and the mix, so its one swap counter covers the three refused
    // calls below.
    r.setPreviewContextForMix(gone, 0);
    r.setPreviewSizeForMix({32, 32}, 0);
    renderFrame();

    // Deck 0 goes first so that its context is current when the others refuse. Ignoring a refusal
    // would then paint over its red picture, for instance with deck 1's blue.
    r.renderPreviewChannel(0, true, nullptr);
    r.renderPreviewChannel(1, true, nullptr);
    r.renderPreviewMix(0, true);
    r.renderPreviewOutput(0);
    EXPECT_TRUE(colourNear(deckA->view->pixel(16, 16), kRed)) << "deck A's picture kept";
    EXPECT_EQ(deckA->swaps, 1);
    EXPECT_EQ(gone->swaps, 0);
}

// With one picture on the output, the preview shows it: red for the mix, blue for deck B. With the
// decks side by side only the dark grey clear colour is left, though the preview is still swapped
// once.
TEST_F(PreviewTest, ExportPreviewShowsOnlyTheClearWithTwoDecks)
{
    const struct {
        uint32_t arrangement;
        RGBA centre;
    } cases[] = {
        {kOutputArrangementMix, kRed}, {kOutputArrangementDeckB, kBlue}, {kOutputArrangementDecks, {26, 26, 26, 255}}};
    for (const auto& c : cases) {
        OpenGLRenderer& r = makeRenderer(64, 64, c.arrangement);
        r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
        r.setMediaSource(TextureSource::solid(8, 8, kBlue), 1);
        // A new preview for each case starts its swap count at zero.
        auto preview = std::make_shared<ViewContext>(context(), 32, 32);
        r.setPreviewContextForMix(preview, 0);
        r.setPreviewSizeForMix({32, 32}, 0);
        // At 0.0f the mix consists of deck 0 alone, hence the pure red expected in the first case.
        renderFrame(0.0f);
        r.renderPreviewOutput(0);
        EXPECT_TRUE(colourNear(preview->view->pixel(16, 16), c.centre)) << "arrangement " << c.arrangement;
        EXPECT_EQ(preview->swaps, 1);
    }
}

}  // namespace
}  // namespace prasket::test
