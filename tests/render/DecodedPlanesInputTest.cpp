// A deck whose picture arrives as decoded planes is converted inside its input pass (no
// full-size RGB copy is drawn): every frame must give, within one level per channel, the
// picture of the full path, which converts the whole picture first and then scales it. Both
// renderers draw the same ffmpeg test pictures at several picture and output sizes, scalings,
// brightnesses and with frame blending. Where nothing reads the mix and nothing changes a deck's
// picture, the crossfade takes the decks straight from their planes in one pass into the view
// and leaves their pipes undrawn: the view must still be the full path's, and whatever reads a
// pipe afterwards (a frame without a new picture, a still capture, a frame that needs the pipes)
// must find the picture that was shown. Shown previews do not keep the mix from the view: they
// take their pictures at their own size, and must show what the full path's previews show. A
// deck's effect that reads its picture only at the pixel it draws takes the deck's planes itself:
// on either deck, dimmed, over frame blending, it must give the full path's picture, and pixel on
// pixel ffmpeg's own conversion (which shows what both paths would share, such as the packing).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "RendererFixture.h"
#include "StagePasses.h"
#include "effects/GLSLTransitions.h"
#include "render/GLSLUnit.h"
#include "render/OpenGLPipes.h"
#include "render/OpenGLTextureRangeKit.h"
#include "render/PixelBuffer.h"
#include "render/UnitStages.h"
#include "support/MediaFixtures.h"

namespace prasket::test {
namespace {

// The smooth pictures' ramp: from one colour to another, each channel well inside 0..255.
constexpr const char* kGradientFrom = "406080";
constexpr const char* kGradientTo = "a08060";

// The raw file of frame `frame` of testsrc2 (or of another ffmpeg source: "gradients" for smooth
// pictures, "flashing" for ramps whose colours jump between consecutive frames everywhere, so that
// any wrong share of a blend of two frames shows) at that size (scaled from the nearest even
// size, which testsrc2 needs) in an ffmpeg pixel format (planes or packed rows, first row at the top).
// The gradients' colours are given: without them ffmpeg picks them from a fresh random seed (its
// `seed` places only the ramp), so each build tree would make, and keep, a picture of its own.
std::filesystem::path testPictureFile(const std::string& ffmpegFormat, int width, int height, int frame,
                                      const std::string& source)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string evenSize = std::to_string(width + width % 2) + "x" + std::to_string(height + height % 2);
    const std::string select =
        "select=eq(n\\," + std::to_string(frame) + "),scale=" + std::to_string(width) + ":" + std::to_string(height);
    const std::string input =
        source == "gradients"
            ? "gradients=size=" + evenSize + ":rate=5:seed=7:c0=" + kGradientFrom + ":c1=" + kGradientTo
        : source == "flashing" ? "nullsrc=size=" + evenSize +
                                     ":rate=5,format=rgb24,geq=r='40+X+120*mod(N\\,2)':g='180-Y-110*mod(N\\,2)':"
                                     "b='70+100*mod(N\\,2)'"
                               : source + "=size=" + evenSize + ":rate=5";
    const std::string name = source == "gradients" ? source + "-" + kGradientFrom + "-" + kGradientTo : source;
    return mediaFixture(
        name + "-" + size + "-frame" + std::to_string(frame) + "." + ffmpegFormat,
        {"-f", "lavfi", "-i", input, "-vf", select, "-frames:v", "1", "-pix_fmt", ffmpegFormat, "-f", "rawvideo"});
}

// That test picture as the decoder would hand it over.
std::shared_ptr<PixelBuffer> testPicture(const std::string& ffmpegFormat, uint32_t pixelFormat, int width, int height,
                                         int frame, const std::string& source = "testsrc2")
{
    const auto path = testPictureFile(ffmpegFormat, width, height, frame, source);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto buffer = PixelBuffer::create(pixelFormat, width, height);
    if (!buffer) return nullptr;
    const bool planar = pixelFormat == PixelFormat::YUV420P;
    const uint8_t* from = bytes.data();
    for (int plane = 0; plane < (planar ? 3 : 1); ++plane) {
        const int rowLength = planar ? (plane == 0 ? width : (width + 1) / 2) : width * 2;
        const int rows = planar && plane > 0 ? (height + 1) / 2 : height;
        if (bytes.size() < size_t(from - bytes.data()) + size_t(rowLength) * rows) return nullptr;
        for (int y = 0; y < rows; ++y, from += rowLength)
            std::memcpy(buffer->data(plane) + size_t(y) * buffer->rowBytes(plane), from, size_t(rowLength));
    }
    return buffer;
}

// ffmpeg's own RGBA conversion of that test picture (first row at the top): the picture as it
// is without anything of ours in between.
std::vector<uint8_t> ffmpegRGBA(const std::string& ffmpegFormat, int width, int height, int frame,
                                const std::string& source = "testsrc2")
{
    const auto raw = testPictureFile(ffmpegFormat, width, height, frame, source);
    const auto path =
        mediaFixture(raw.filename().string() + ".rgba", {"-f", "rawvideo", "-pix_fmt", ffmpegFormat, "-s",
                                                         std::to_string(width) + "x" + std::to_string(height), "-i",
                                                         raw.string(), "-pix_fmt", "rgba", "-f", "rawvideo"});
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A deck source over two decoded pictures (the current and the next frame), each in a kit of
// its own, handing them out as planes or, converted, as RGB. With moved on, the current frame
// is the other picture, as a video source's is when its clock moved on before the frame loop
// prepared the new picture; the picture last bound as current stays the one shown.
class DecodedSource : public RenderSource {
public:
    DecodedSource(const std::shared_ptr<PixelBuffer>& current, const std::shared_ptr<PixelBuffer>& next)
        : size_{double(current->width()), double(current->height())}
    {
        const std::shared_ptr<PixelBuffer> frames[2] = {current, next};
        for (int frame = 0; frame < 2; ++frame) {
            kits_[frame] = std::make_unique<OpenGLTextureRangeKit>(*frames[frame]);
            kits_[frame]->update(*frames[frame]);
        }
    }
    Size size() override { return size_; }
    bool supportsFrameBlending() override { return true; }
    double getFrameBlendingMix() override { return blendMix; }
    bool bindFrame(uint32_t offset) override
    {
        kit(offset).bind();
        return true;
    }
    void unbindFrame(uint32_t offset) override { kit(offset).unbind(); }
    bool bindFramePlanes(uint32_t offset, PicturePlanes& planes) override
    {
        ++planeBinds;
        if (offset == 0) shown_ = movedOn ? 1 : 0;
        return kit(offset).bindPlanes(planes);
    }
    bool bindShownFramePlanes(uint32_t offset, PicturePlanes& planes) override
    {
        return kits_[(shown_ + offset) % 2]->bindPlanes(planes);
    }
    void unbindFramePlanes(uint32_t) override
    {
        for (auto& each : kits_)
            each->unbindPlanes();
    }

    bool isMediaReady() override { return ready; }

    int planeBinds = 0;
    double blendMix = 0.35;
    bool movedOn = false;
    bool ready = true;

private:
    OpenGLTextureRangeKit& kit(uint32_t offset) { return *kits_[(offset + (movedOn ? 1 : 0)) % 2]; }

    Size size_;
    std::unique_ptr<OpenGLTextureRangeKit> kits_[2];
    int shown_ = 0;
};

int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

// Where a preview shows a deck's picture: the pipeline fitted into the preview, the picture placed
// in the pipeline by the scaling method (preview pixels, first row the bottom).
Rect pictureInPreview(Size picture, Size pipeline, int32_t scaling, Size preview)
{
    const ScaledQuad fitted = ScaledQuadRect(pipeline, preview, kScalingFit);
    const double k = preview.width * fitted.scaleX / pipeline.width;
    const ScaledQuad placed = ScaledQuadRect(picture, pipeline, scaling);
    return {fitted.offsetX + placed.offsetX * k, fitted.offsetY + placed.offsetY * k,
            pipeline.width * placed.scaleX * k, pipeline.height * placed.scaleY * k};
}

// The largest difference of two pictures of that width, leaving out the pixels that the
// picture's edges cross (and their neighbours): drawn at another size, a picture's edge falls
// partly into other pixels.
int largestDifferenceOffEdges(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, Rect picture)
{
    if (a.size() != b.size()) return 256;
    const auto nearEdge = [](double at, double edge) { return at > edge - 1.5 && at < edge + 1.5; };
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double x = double((i / 4) % size_t(width)) + 0.5, y = double((i / 4) / size_t(width)) + 0.5;
        if (nearEdge(x, picture.x) || nearEdge(x, picture.x + picture.width) || nearEdge(y, picture.y) ||
            nearEdge(y, picture.y + picture.height))
            continue;
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    }
    return largest;
}

// Frame blending on `decks` decks (deck A first) at that mix; the next pictures in another
// format where one is given.
struct Blend {
    int decks = 0;
    double mix = 0.0;
    const char* nextFormat = nullptr;
    uint32_t nextPixelFormat = 0;
};
constexpr Blend kNoBlend{};

// Each case runs with planar 4:2:0 frames kept as planes for the programs that convert them and
// packed by their kits as 4:2:2 (as under a software rasteriser): both must give the full path's
// pictures.
class DecodedPlanesInputTest : public RendererTest,
                               public ::testing::WithParamInterface<OpenGLTextureRangeKit::PlanarLayout> {
protected:
    void SetUp() override
    {
        OpenGLTextureRangeKit::setPlanarLayout(GetParam());
        RendererTest::SetUp();
    }
    void TearDown() override
    {
        full.reset();
        fullView.reset();
        RendererTest::TearDown();
        OpenGLTextureRangeKit::setPlanarLayout(OpenGLTextureRangeKit::PlanarLayout::Automatic);
    }
    // The renderer with the shortcuts and the full one, both with an output of that size.
    void makeRenderers(int width, int height)
    {
        makeRenderer(width, height);
        fullView = std::make_shared<ViewContext>(context(), width, height);
        full = std::make_unique<OpenGLRenderer>();
        full->setOpenGLContext(fullView);
        full->setBounds({0.0, 0.0, double(width), double(height)});
        full->setOutputSize({double(width), double(height)});
        full->setPassShortcutsEnabled(false);
    }

    // Both renderers show the two pictures (deck B none when empty) of that format and size; the
    // next pictures in nextFormat where one is given.
    void setDecks(const char* ffmpegFormat, uint32_t pixelFormat, int width, int height, bool emptyB = false,
                  const std::string& source = "testsrc2", const char* nextFormat = nullptr,
                  uint32_t nextPixelFormat = 0)
    {
        for (int deck = 0; deck < 2; ++deck) {
            auto current = testPicture(ffmpegFormat, pixelFormat, width, height, deck * 3, source);
            auto next = nextFormat ? testPicture(nextFormat, nextPixelFormat, width, height, deck * 3 + 1, source)
                                   : testPicture(ffmpegFormat, pixelFormat, width, height, deck * 3 + 1, source);
            ASSERT_TRUE(current && next);
            decks[deck] = deck == 1 && emptyB ? nullptr : std::make_shared<DecodedSource>(current, next);
            renderer->setMediaSource(decks[deck], uint32_t(deck));
            full->setMediaSource(decks[deck], uint32_t(deck));
        }
    }
    // Both renderers' stages: Invert (a program that reads its picture only at the pixel it
    // draws, so that a deck's effect may take the deck's planes) and the plain crossfade as a
    // unit that may draw into the view.
    void setInvertingStages()
    {
        for (OpenGLRenderer* r : {renderer.get(), full.get()}) {
            auto units = std::make_shared<BuiltInUnits>();
            units->registerEffectUnit(kInvertTag, [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> {
                return std::make_unique<GLSLUnit>("colorinvert", &a.size, SamplerDictionary{{"tex", 0}});
            });
            units->registerTransitionUnit(kCrossfadeTag,
                                          [](const BuiltInUnitArguments& a) -> std::unique_ptr<Transition> {
                                              return std::make_unique<ViewCrossfadeUnit>(a.size);
                                          });
            UnitSources sources;
            sources.builtInUnits = units;
            r->setStages(std::make_unique<UnitStages>(sources));
        }
        attributes.transitionAttributes()->transitionTag = kCrossfadeTag;
    }
    static constexpr uint16_t kInvertTag = 1, kCrossfadeTag = 1;
    // Both renderers' stages: Invert and the program's horizontal wipe, half way with a soft edge.
    void setWipeStages()
    {
        for (OpenGLRenderer* r : {renderer.get(), full.get()}) {
            auto units = std::make_shared<BuiltInUnits>();
            units->registerEffectUnit(kInvertTag, [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> {
                return std::make_unique<GLSLUnit>("colorinvert", &a.size, SamplerDictionary{{"tex", 0}});
            });
            units->registerTransitionUnit(kWipeTag, [](const BuiltInUnitArguments& a) -> std::unique_ptr<Transition> {
                return std::make_unique<GLSLWipeHorizontalTransition>(&a.size);
            });
            UnitSources sources;
            sources.builtInUnits = units;
            r->setStages(std::make_unique<UnitStages>(sources));
        }
        attributes.transitionAttributes()->transitionTag = kWipeTag;
        attributes.transitionAttributes()->value1 = 0.5f;
    }
    static constexpr uint16_t kWipeTag = 9;

    void renderFull()
    {
        full->renderAtTime(1.0, &attributes, nullptr, nullptr, &inputs, nullptr, &borderFill, nullptr);
    }

    std::shared_ptr<ViewContext> fullView;
    std::unique_ptr<OpenGLRenderer> full;
    std::shared_ptr<DecodedSource> decks[2];
};

TEST_P(DecodedPlanesInputTest, PlanesConvertedWhileScaledGiveThePictureOfTheFullPath)
{
    const struct {
        const char* ffmpegFormat;
        uint32_t pixelFormat;
        int pictureWidth, pictureHeight, outputWidth, outputHeight;
        int32_t scaling;
        float brightness;
        bool frameBlending;
        const char* source = "testsrc2";
    } cases[] = {
        {"yuv420p", PixelFormat::YUV420P, 64, 48, 40, 30, kScalingStretch, 1.0f, false},  // made smaller
        {"yuv420p", PixelFormat::YUV420P, 30, 22, 48, 36, kScalingStretch, 1.0f, false},  // made larger
        {"yuv420p", PixelFormat::YUV420P, 33, 25, 48, 32, kScalingStretch, 0.6f, false},  // odd sizes, dimmed
        {"yuv420p", PixelFormat::YUV420P, 64, 36, 48, 48, kScalingFit, 1.0f, true},       // letterboxed, blended
        {"yuv420p", PixelFormat::YUV420P, 48, 48, 48, 48, kScalingStretch, 1.0f, false},  // one to one
        {"yuv420p", PixelFormat::YUV420P, 48, 36, 48, 48, kScalingFit, 0.6f, true},       // pixel on pixel, moved
        {"yuyv422", PixelFormat::YUYV422, 48, 36, 48, 36, kScalingStretch, 1.0f, false},  // pixel on pixel
        {"uyvy422", PixelFormat::UYVY422, 64, 48, 40, 30, kScalingStretch, 1.0f, false},
        {"uyvy422", PixelFormat::UYVY422, 30, 22, 48, 36, kScalingFill, 0.6f, true},
        {"yuyv422", PixelFormat::YUYV422, 64, 48, 40, 30, kScalingStretch, 1.0f, false},
        {"yuyv422", PixelFormat::YUYV422, 30, 22, 48, 36, kScalingFit, 1.0f, true},
        // Dimmed and blended, from two frames that differ everywhere: each frame's share shows.
        {"yuv420p", PixelFormat::YUV420P, 48, 36, 48, 48, kScalingFit, 0.6f, true, "flashing"},
        {"uyvy422", PixelFormat::UYVY422, 30, 22, 48, 36, kScalingFill, 0.6f, true, "flashing"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.ffmpegFormat) + " " + std::to_string(c.pictureWidth) + "x" +
                                 std::to_string(c.pictureHeight) + " into " + std::to_string(c.outputWidth) + "x" +
                                 std::to_string(c.outputHeight) + " " + c.source;
        SCOPED_TRACE(name);
        makeRenderers(c.outputWidth, c.outputHeight);
        // A deck preview shown: each deck's input pass draws its pipe.
        renderer->setPreviewContext(std::make_shared<ViewContext>(context(), 8, 8), 0);
        setDecks(c.ffmpegFormat, c.pixelFormat, c.pictureWidth, c.pictureHeight, false, c.source);
        ASSERT_TRUE(decks[0] && decks[1]);
        for (OpenGLRenderer* r : {renderer.get(), full.get()})
            r->setScalingMethod(c.scaling);
        RenderChannelAttributes* deckA = attributes.channelAttributes(0);
        deckA->brightness = c.brightness;
        deckA->frameBlending = c.frameBlending;
        const uint8_t prepared = c.frameBlending ? 2 : 1;
        renderFrame(0.4f, prepared);
        renderFull();
        EXPECT_GT(decks[0]->planeBinds, 0) << "the planes were not drawn from";
        // A deck's converted picture is within one level; a blend of two of them (frame
        // blending, the crossfade) rounds each share, so it may come to two.
        EXPECT_LE(largestDifference(view->view->read(), fullView->view->read()), 2) << "the view";
        for (uint32_t deck = 0; deck < 2; ++deck) {
            ASSERT_TRUE(renderer->pipeInput(deck) && full->pipeInput(deck));
            const int tolerance = deck == 0 && c.frameBlending ? 2 : 1;
            EXPECT_LE(largestDifference(readKit(*renderer->pipeInput(deck)->fbo), readKit(*full->pipeInput(deck)->fbo)),
                      tolerance)
                << "deck " << deck;
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        deckA->brightness = 1.0f;
        deckA->frameBlending = 0;
        full.reset();
        renderer.reset();
    }
}

TEST_P(DecodedPlanesInputTest, CrossfadeFromThePlanesGivesTheFullPathsViewAndLeavesPipesThatReadRight)
{
    const struct {
        const char* ffmpegFormat;
        uint32_t pixelFormat;
        int pictureWidth, pictureHeight, outputWidth, outputHeight;
        int32_t scaling;
        float brightnessA, mix;
        bool emptyB;
        Blend blend;
        const char* source = "testsrc2";
    } cases[] = {
        {"yuv420p", PixelFormat::YUV420P, 64, 48, 40, 30, kScalingStretch, 1.0f, 0.5f, false,
         kNoBlend},  // made smaller
        {"yuv420p", PixelFormat::YUV420P, 30, 22, 48, 36, kScalingStretch, 1.0f, 0.0f, false, kNoBlend},  // made larger
        {"yuv420p", PixelFormat::YUV420P, 33, 25, 48, 32, kScalingStretch, 0.6f, 1.0f, false, kNoBlend},  // odd, dimmed
        {"yuv420p", PixelFormat::YUV420P, 64, 36, 48, 48, kScalingFit, 1.0f, 0.5f, false, kNoBlend},      // letterboxed
        {"yuv420p", PixelFormat::YUV420P, 64, 36, 48, 48, kScalingFill, 1.0f, 0.5f, true, kNoBlend},  // cut, one deck
        {"yuv420p", PixelFormat::YUV420P, 50, 30, 48, 48, kScalingFit, 0.0f, 0.3f, false, kNoBlend},  // deck A dark
        {"yuv420p", PixelFormat::YUV420P, 48, 32, 48, 32, kScalingStretch, 1.0f, 0.5f, false,
         kNoBlend},                                                                                   // pixel on pixel
        {"yuv420p", PixelFormat::YUV420P, 48, 36, 48, 48, kScalingFit, 0.6f, 0.5f, false, kNoBlend},  // the same, moved
        {"uyvy422", PixelFormat::UYVY422, 48, 36, 48, 36, kScalingStretch, 1.0f, 0.5f, false,
         kNoBlend},  // pixel on pixel
        {"uyvy422", PixelFormat::UYVY422, 64, 48, 40, 30, kScalingStretch, 1.0f, 0.5f, false, kNoBlend},
        {"uyvy422", PixelFormat::UYVY422, 30, 22, 48, 36, kScalingFit, 0.6f, 0.5f, true, kNoBlend},
        {"yuyv422", PixelFormat::YUYV422, 64, 48, 40, 30, kScalingStretch, 1.0f, 0.0f, false, kNoBlend},
        {"yuyv422", PixelFormat::YUYV422, 30, 22, 48, 36, kScalingFill, 0.6f, 0.5f, false, kNoBlend},
        // Frame blending: the next picture laid over in the same pass.
        {"yuv420p", PixelFormat::YUV420P, 64, 48, 40, 30, kScalingStretch, 1.0f, 0.5f, false, {1, 0.5}},
        {"yuv420p", PixelFormat::YUV420P, 30, 22, 48, 36, kScalingFit, 0.6f, 0.5f, false, {2, 0.5}},
        {"yuv420p", PixelFormat::YUV420P, 48, 32, 48, 32, kScalingStretch, 1.0f, 0.5f, false, {2, 0.0}},
        {"uyvy422", PixelFormat::UYVY422, 48, 36, 48, 36, kScalingStretch, 1.0f, 0.3f, false, {2, 0.99}},
        {"yuyv422", PixelFormat::YUYV422, 64, 36, 48, 48, kScalingFill, 0.6f, 0.5f, true, {1, 0.35}},
        // The next picture in another layout (as a stream whose format changes gives it).
        {"yuv420p",
         PixelFormat::YUV420P,
         48,
         32,
         48,
         32,
         kScalingStretch,
         1.0f,
         0.5f,
         false,
         {2, 0.5, "uyvy422", PixelFormat::UYVY422}},
        {"yuyv422",
         PixelFormat::YUYV422,
         50,
         30,
         48,
         48,
         kScalingFit,
         1.0f,
         0.5f,
         false,
         {1, 0.6, "yuv420p", PixelFormat::YUV420P}},
        // Dimmed and blended, from two frames that differ everywhere (the cases above blend
        // testsrc2 frames that are alike where they are not cut away): each frame's share shows.
        {"yuv420p", PixelFormat::YUV420P, 30, 22, 48, 36, kScalingFit, 0.6f, 0.5f, false, {2, 0.5}, "flashing"},
        {"yuyv422", PixelFormat::YUYV422, 64, 36, 48, 48, kScalingFill, 0.6f, 0.5f, true, {1, 0.35}, "flashing"},
        {"uyvy422", PixelFormat::UYVY422, 48, 36, 48, 36, kScalingStretch, 0.6f, 0.3f, false, {1, 0.7}, "flashing"},
        {"yuv420p",
         PixelFormat::YUV420P,
         48,
         32,
         48,
         32,
         kScalingStretch,
         0.6f,
         0.5f,
         false,
         {2, 0.5, "uyvy422", PixelFormat::UYVY422},
         "flashing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ffmpegFormat) + " " + std::to_string(c.pictureWidth) + "x" +
                     std::to_string(c.pictureHeight) + " into " + std::to_string(c.outputWidth) + "x" +
                     std::to_string(c.outputHeight) + " at mix " + std::to_string(c.mix) + ", " +
                     std::to_string(c.blend.decks) + " deck(s) blended at " + std::to_string(c.blend.mix) + " " +
                     c.source);
        makeRenderers(c.outputWidth, c.outputHeight);
        renderer->setMixPictureNeeded(false);
        setDecks(c.ffmpegFormat, c.pixelFormat, c.pictureWidth, c.pictureHeight, c.emptyB, c.source, c.blend.nextFormat,
                 c.blend.nextPixelFormat);
        for (OpenGLRenderer* r : {renderer.get(), full.get()})
            r->setScalingMethod(c.scaling);
        attributes.channelAttributes(0)->brightness = c.brightnessA;
        for (int deck = 0; deck < c.blend.decks; ++deck) {
            attributes.channelAttributes(uint32_t(deck))->frameBlending = 1;
            if (decks[deck]) decks[deck]->blendMix = c.blend.mix;
        }
        const uint8_t prepared = c.blend.decks > 0 ? 2 : 1;
        // A pipe that blends two pictures rounds each share, as in the first test.
        const int pipeTolerance = c.blend.decks > 0 ? 2 : 1;

        renderFrame(c.mix, prepared);
        renderFull();
        ASSERT_TRUE(renderer->pipeInput(0) && renderer->pipeInput(1));
        EXPECT_TRUE(renderer->pipeInput(0)->stale) << "deck A's pipe was drawn";
        EXPECT_EQ(bool(renderer->pipeInput(1)->stale), !c.emptyB) << "deck B's pipe";
        const std::vector<uint8_t> shown = view->view->read();
        // Two pictures rounded apart and blended may differ by two levels, as in the full path.
        EXPECT_LE(largestDifference(shown, fullView->view->read()), 2) << "the view";

        // With a reader of the mix after the frame (here the view itself, as an export's packing
        // reads it), the one pass draws the transition's pipe instead; the decks' pipes stay undrawn.
        renderer->setMixPictureNeeded(true);
        renderFrame(c.mix, prepared);
        EXPECT_TRUE(renderer->pipeInput(0)->stale) << "deck A's pipe was drawn for the mix";
        ASSERT_NE(renderer->outputFBO(), nullptr);
        ASSERT_NE(full->outputFBO(), nullptr);
        EXPECT_LE(largestDifference(readKit(*renderer->outputFBO()), readKit(*full->outputFBO())), 2) << "the mix";
        EXPECT_LE(largestDifference(view->view->read(), fullView->view->read()), 2) << "the view from the mix";
        renderer->setMixPictureNeeded(false);
        renderFrame(c.mix, prepared);
        ASSERT_EQ(view->view->read(), shown) << "back straight into the view";

        // No new picture, though the sources' clocks moved on: the same picture again, still
        // without drawing the pipes.
        for (auto& deck : decks)
            if (deck) deck->movedOn = true;
        renderFrame(c.mix, 0);
        EXPECT_EQ(view->view->read(), shown) << "a frame without a new picture";
        EXPECT_TRUE(renderer->pipeInput(0)->stale);

        // A still capture draws the pipe it reads.
        const Size pipeline = renderer->pipelineSize();
        const auto captured = renderer->captureImage(0, pipeline);
        EXPECT_FALSE(renderer->pipeInput(0)->stale);
        EXPECT_LE(largestDifference(captured.bgra, full->captureImage(0, pipeline).bgra), pipeTolerance)
            << "deck A captured";

        // A frame without a new picture that needs the pipes (previews shown) finds the pictures
        // shown, also from a source that is not ready for a new one.
        for (auto& deck : decks)
            if (deck) deck->ready = false;
        renderer->setMixPictureNeeded(true);
        renderer->setPreviewContext(std::make_shared<ViewContext>(context(), 8, 8), 0);
        renderFrame(c.mix, 0);
        renderFull();
        EXPECT_LE(largestDifference(view->view->read(), fullView->view->read()), 2) << "the view from the pipes";
        for (uint32_t deck = 0; deck < 2; ++deck)
            EXPECT_LE(largestDifference(readKit(*renderer->pipeInput(deck)->fbo), readKit(*full->pipeInput(deck)->fbo)),
                      pipeTolerance)
                << "deck " << deck << "'s pipe";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        attributes.channelAttributes(0)->brightness = 1.0f;
        for (uint32_t deck = 0; deck < 2; ++deck)
            attributes.channelAttributes(deck)->frameBlending = 0;
        full.reset();
        renderer.reset();
    }
}

// A preview shown by the renderer's presenter on its own thread: the test's one context, let go
// by each thread when it is done (the test thread waits meanwhile).
// A preview's context that stands in for one of the share group on the presenter's thread. It
// wraps the test's one context, which the test's thread lets go only after the hand-over: the
// presenter's first make-current waits for that (up to 10 s), as a context of its own would not.
class PresentedContext : public ViewContext {
public:
    PresentedContext(EglContext& context, int width, int height, const std::atomic<bool>& handedOver)
        : ViewContext(context, width, height), _handedOver(handedOver)
    {
    }
    bool makeCurrent() override
    {
        for (int waited = 0; waited < 10000 && !_handedOver.load(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return _handedOver.load() && ViewContext::makeCurrent();
    }
    void doneCurrent() override
    {
        ViewContext::doneCurrent();
        context_.doneCurrent();
    }

private:
    const std::atomic<bool>& _handedOver;
};

// Three previews of that size shown after each frame of the renderer: deck A's, deck B's, the output's.
void showPreviews(EglContext& context, OpenGLRenderer& renderer, std::shared_ptr<ViewContext> (&previews)[3], int width,
                  int height)
{
    renderer.setPreviewsShown(true);
    for (auto& preview : previews)
        preview = std::make_shared<ViewContext>(context, width, height);
    const Size size{double(width), double(height)};
    for (uint32_t deck = 0; deck < 2; ++deck) {
        renderer.setPreviewContext(previews[deck], deck);
        renderer.setPreviewSize(size, deck);
    }
    renderer.setPreviewContextForMix(previews[2], 0);
    renderer.setPreviewSizeForMix(size, 0);
}

void drawPreviews(OpenGLRenderer& renderer)
{
    renderer.renderPreviewChannel(0, true, nullptr);
    renderer.renderPreviewChannel(1, true, nullptr);
    renderer.renderPreviewMix(0, true);
}

// The renderer's previews shown apart from now on, into `presented`, for one frame that `frame`
// draws: the test's context is handed to the presenter's thread and taken back once it showed them.
::testing::AssertionResult presentOneFrameApart(EglContext& context, OpenGLRenderer& renderer,
                                                std::shared_ptr<PresentedContext> (&presented)[3], int width,
                                                int height, const std::function<void()>& frame)
{
    std::atomic<bool> handedOver{false};
    renderer.presentPreviewsApart(nullptr);
    for (auto& preview : presented)
        preview = std::make_shared<PresentedContext>(context, width, height, handedOver);
    for (uint32_t deck = 0; deck < 2; ++deck)
        renderer.setPreviewContext(presented[deck], deck);
    renderer.setPreviewContextForMix(presented[2], 0);
    frame();
    renderer.presentPreviews();
    context.doneCurrent();
    handedOver.store(true);
    const PreviewPresenter* presenter = renderer.previewPresenter();
    for (int waited = 0; waited < 10000 && presenter->framesShown() == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!context.makeCurrent()) return ::testing::AssertionFailure() << "the test's context was not given back";
    if (presenter->framesShown() != 1u)
        return ::testing::AssertionFailure() << "the presenter showed " << presenter->framesShown() << " frames";
    return ::testing::AssertionSuccess();
}

TEST_P(DecodedPlanesInputTest, ShownPreviewsLeaveTheMixInTheViewAndShowTheFullPathsPictures)
{
    const struct {
        const char* ffmpegFormat;
        uint32_t pixelFormat;
        int pictureWidth, pictureHeight, outputWidth, outputHeight;
        int32_t scaling;
        float brightnessA;
        int previewWidth, previewHeight;
    } cases[] = {
        {"yuv420p", PixelFormat::YUV420P, 64, 48, 64, 48, kScalingStretch, 1.0f, 32, 24},  // pixel on pixel
        {"yuv420p", PixelFormat::YUV420P, 64, 36, 48, 48, kScalingFit, 0.6f, 30, 20},      // letterboxed
        {"uyvy422", PixelFormat::UYVY422, 30, 22, 60, 40, kScalingFill, 1.0f, 24, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ffmpegFormat) + " " + std::to_string(c.pictureWidth) + "x" +
                     std::to_string(c.pictureHeight) + " into " + std::to_string(c.outputWidth) + "x" +
                     std::to_string(c.outputHeight));
        makeRenderers(c.outputWidth, c.outputHeight);
        // A deck's preview and the output preview scale the planes once, where the full path's
        // scale the deck's scaled pipe again: smooth pictures, on which the two agree. Sampling a
        // ramp twice gives what sampling it once gives only where the ramp is straight: where a
        // channel comes to 0 or 255 (a saturated colour, whose conversion clips) the ramp bends,
        // and the second sampling rounds the bend off otherwise, by up to 5 levels on ramps of
        // random saturated colours (measured), so the ramp's colours stay well inside the range.
        setDecks(c.ffmpegFormat, c.pixelFormat, c.pictureWidth, c.pictureHeight, false, "gradients");
        ASSERT_TRUE(decks[0] && decks[1]);
        attributes.channelAttributes(0)->brightness = c.brightnessA;
        // Each renderer's three previews: deck A, deck B, the output.
        std::shared_ptr<ViewContext> previews[2][3];
        OpenGLRenderer* renderers[2] = {renderer.get(), full.get()};
        for (int r = 0; r < 2; ++r) {
            renderers[r]->setScalingMethod(c.scaling);
            showPreviews(context(), *renderers[r], previews[r], c.previewWidth, c.previewHeight);
        }
        renderer->setMixPictureNeeded(false);
        // Two frames: the second draws into a view and previews that held a picture.
        for (int frame = 0; frame < 2; ++frame) {
            renderFrame(0.5f, 1);
            EXPECT_EQ(renderer->outputFBO(), nullptr) << "the mix was kept in a pipe";
            drawPreviews(*renderer);
            renderFull();
            drawPreviews(*full);
        }
        EXPECT_TRUE(renderer->pipeInput(0)->stale) << "deck A's pipe was drawn for its preview";
        EXPECT_LE(largestDifference(view->view->read(), fullView->view->read()), 2) << "the view";
        const Size pipeline{double(c.outputWidth), double(c.outputHeight)};
        const Size preview{double(c.previewWidth), double(c.previewHeight)};
        const Rect picture =
            pictureInPreview({double(c.pictureWidth), double(c.pictureHeight)}, pipeline, c.scaling, preview);
        const char* const names[2] = {"deck A's preview", "deck B's preview"};
        // The full path's preview samples the pipe, itself a scaled copy, so where a 4:2:2
        // picture's chroma steps from one pair of pixels to the next it lies up to a level
        // further from the picture than the preview drawn once from the planes.
        for (int deck = 0; deck < 2; ++deck)
            EXPECT_LE(largestDifferenceOffEdges(previews[0][deck]->view->read(), previews[1][deck]->view->read(),
                                                c.previewWidth, picture),
                      3)
                << names[deck];
        // The output preview is drawn from the planes too, by the pass that mixes them.
        EXPECT_LE(largestDifferenceOffEdges(previews[0][2]->view->read(), previews[1][2]->view->read(), c.previewWidth,
                                            picture),
                  3)
            << "the output preview";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // Shown apart, the same frame's previews, drawn in one pass after the frame and copied into
        // the previews by the presenter, are the pictures the previews drew themselves.
        std::shared_ptr<PresentedContext> presented[3];
        ASSERT_TRUE(presentOneFrameApart(context(), *renderer, presented, c.previewWidth, c.previewHeight, [&] {
            renderFrame(0.5f, 1);
            EXPECT_EQ(renderer->outputFBO(), nullptr) << "shown apart, the mix went into the view";
        }));
        const char* const shown[3] = {"deck A's preview shown apart", "deck B's preview shown apart",
                                      "the output preview shown apart"};
        for (int preview = 0; preview < 3; ++preview) {
            EXPECT_EQ(presented[preview]->swaps, 1) << shown[preview];
            EXPECT_LE(largestDifference(presented[preview]->view->read(), previews[0][preview]->view->read()), 1)
                << shown[preview];
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        attributes.channelAttributes(0)->brightness = 1.0f;
        full.reset();
        renderer.reset();
    }
}

// Under a wipe drawn from the planes, deck A's Invert goes into the wipe's own pass (neither of
// deck A's pipes is drawn): the view is the full path's, and so are the previews, the deck's
// effect drawn at its preview's size and, shown apart, the output preview drawn by the wipe's pass
// at its size after the frame, as the previews drawn after each frame and shown apart show them.
TEST_P(DecodedPlanesInputTest, ADecksEffectInTheWipesPassShowsTheFullPathsViewAndPreviews)
{
    const struct {
        const char* ffmpegFormat;
        uint32_t pixelFormat;
        int pictureWidth, pictureHeight, outputWidth, outputHeight;
        int32_t scaling;
        Blend blend;
        int previewWidth, previewHeight;
    } cases[] = {
        {"yuv420p", PixelFormat::YUV420P, 64, 48, 64, 48, kScalingStretch, kNoBlend, 32, 24},  // pixel on pixel
        {"yuv420p", PixelFormat::YUV420P, 64, 48, 64, 48, kScalingStretch, {2, 0.35}, 32, 24},
        {"uyvy422", PixelFormat::UYVY422, 30, 22, 60, 40, kScalingFill, kNoBlend, 24, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ffmpegFormat) + " " + std::to_string(c.pictureWidth) + "x" +
                     std::to_string(c.pictureHeight) + " into " + std::to_string(c.outputWidth) + "x" +
                     std::to_string(c.outputHeight) + (c.blend.decks > 0 ? ", blended" : ""));
        makeRenderers(c.outputWidth, c.outputHeight);
        setWipeStages();
        // Smooth pictures, as the previews' test above explains.
        setDecks(c.ffmpegFormat, c.pixelFormat, c.pictureWidth, c.pictureHeight, false, "gradients");
        ASSERT_TRUE(decks[0] && decks[1]);
        attributes.channelAttributes(0)->channelEffect = {0, 1.0f, 0.5f, 0.5f, kInvertTag};
        for (uint32_t deck = 0; deck < 2; ++deck) {
            attributes.channelAttributes(deck)->frameBlending = int(deck) < c.blend.decks ? 1 : 0;
            decks[deck]->blendMix = c.blend.mix;
        }
        const uint8_t prepared = c.blend.decks > 0 ? 2 : 1;
        std::shared_ptr<ViewContext> previews[2][3];
        OpenGLRenderer* renderers[2] = {renderer.get(), full.get()};
        const Size size{double(c.previewWidth), double(c.previewHeight)};
        for (int r = 0; r < 2; ++r) {
            renderers[r]->setScalingMethod(c.scaling);
            showPreviews(context(), *renderers[r], previews[r], c.previewWidth, c.previewHeight);
        }
        renderer->setMixPictureNeeded(false);
        for (int frame = 0; frame < 2; ++frame) {
            renderFrame(0.5f, prepared);
            drawPreviews(*renderer);
            renderFull();
            drawPreviews(*full);
        }
        EXPECT_EQ(renderer->outputFBO(), nullptr) << "the mix was kept in a pipe";
        ASSERT_TRUE(renderer->pipeEffect(0));
        EXPECT_FALSE(renderer->pipeEffect(0)->active) << "deck A's effect was drawn into its pipe";
        EXPECT_TRUE(renderer->pipeInput(0)->stale) << "deck A's input pipe was drawn";
        EXPECT_LE(largestDifference(view->view->read(), fullView->view->read()), 2) << "the view";
        const Rect picture = pictureInPreview({double(c.pictureWidth), double(c.pictureHeight)},
                                              {double(c.outputWidth), double(c.outputHeight)}, c.scaling, size);
        const char* const names[3] = {"deck A's preview", "deck B's preview", "the output preview"};
        for (int preview = 0; preview < 3; ++preview)
            EXPECT_LE(largestDifferenceOffEdges(previews[0][preview]->view->read(), previews[1][preview]->view->read(),
                                                c.previewWidth, picture),
                      3)
                << names[preview];
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // Shown apart.
        std::shared_ptr<PresentedContext> presented[3];
        ASSERT_TRUE(presentOneFrameApart(context(), *renderer, presented, c.previewWidth, c.previewHeight, [&] {
            renderFrame(0.5f, prepared);
            EXPECT_FALSE(renderer->pipeEffect(0)->active) << "shown apart, deck A's effect was drawn into its pipe";
        }));
        for (int preview = 0; preview < 3; ++preview)
            EXPECT_LE(largestDifferenceOffEdges(presented[preview]->view->read(), previews[1][preview]->view->read(),
                                                c.previewWidth, picture),
                      3)
                << names[preview] << ", shown apart";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (uint32_t deck = 0; deck < 2; ++deck)
            *attributes.channelAttributes(deck) = {};
        *attributes.transitionAttributes() = {};
        full.reset();
        renderer.reset();
    }
}

// A deck's own effect that reads its picture only at the pixel it draws takes the deck's planes
// itself (the deck's input pipe is not drawn): on either deck, on both, on a dimmed deck and over
// frame blending of two pictures that differ everywhere, the view must be the full path's, which
// draws the deck's pipe and runs the effect over it.
TEST_P(DecodedPlanesInputTest, ADecksEffectDrawnFromItsPlanesGivesTheFullPathsView)
{
    const struct {
        const char* what;
        const char* ffmpegFormat;
        uint32_t pixelFormat;
        int pictureWidth, pictureHeight, outputWidth, outputHeight;
        int32_t scaling;
        bool effect[2];
        float brightness[2];
        Blend blend;
        float mix;
        const char* source = "testsrc2";
    } cases[] = {
        {"deck A's effect",
         "yuv420p",
         PixelFormat::YUV420P,
         64,
         48,
         40,
         30,
         kScalingStretch,
         {true, false},
         {1.0f, 1.0f},
         kNoBlend,
         0.5f},
        {"deck B's effect",
         "yuv420p",
         PixelFormat::YUV420P,
         64,
         48,
         40,
         30,
         kScalingStretch,
         {false, true},
         {1.0f, 1.0f},
         kNoBlend,
         0.5f},
        {"deck B's effect alone in the mix",
         "uyvy422",
         PixelFormat::UYVY422,
         30,
         22,
         48,
         36,
         kScalingFit,
         {false, true},
         {1.0f, 1.0f},
         kNoBlend,
         1.0f},
        {"both decks' effects",
         "yuyv422",
         PixelFormat::YUYV422,
         64,
         36,
         48,
         48,
         kScalingFill,
         {true, true},
         {1.0f, 1.0f},
         kNoBlend,
         0.4f},
        {"deck A dimmed",
         "yuv420p",
         PixelFormat::YUV420P,
         33,
         25,
         48,
         32,
         kScalingStretch,
         {true, false},
         {0.6f, 1.0f},
         kNoBlend,
         0.3f},
        {"deck B dimmed",
         "uyvy422",
         PixelFormat::UYVY422,
         64,
         48,
         40,
         30,
         kScalingStretch,
         {false, true},
         {1.0f, 0.5f},
         kNoBlend,
         0.7f},
        {"both dimmed",
         "yuv420p",
         PixelFormat::YUV420P,
         48,
         36,
         48,
         48,
         kScalingFit,
         {true, true},
         {0.6f, 0.4f},
         kNoBlend,
         0.5f},
        {"deck A blended",
         "yuv420p",
         PixelFormat::YUV420P,
         30,
         22,
         48,
         36,
         kScalingFit,
         {true, false},
         {1.0f, 1.0f},
         {1, 0.5},
         0.5f,
         "flashing"},
        {"deck B's effect, both decks blended",
         "yuyv422",
         PixelFormat::YUYV422,
         64,
         36,
         48,
         48,
         kScalingFill,
         {false, true},
         {1.0f, 1.0f},
         {2, 0.35},
         0.6f,
         "flashing"},
        {"both blended and dimmed",
         "uyvy422",
         PixelFormat::UYVY422,
         48,
         36,
         48,
         36,
         kScalingStretch,
         {true, true},
         {0.6f, 0.7f},
         {2, 0.7},
         0.5f,
         "flashing"},
        {"blended into the next picture's other layout",
         "yuv420p",
         PixelFormat::YUV420P,
         48,
         32,
         48,
         32,
         kScalingStretch,
         {true, true},
         {1.0f, 0.6f},
         {2, 0.5, "uyvy422", PixelFormat::UYVY422},
         0.5f,
         "flashing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.ffmpegFormat + " " + std::to_string(c.pictureWidth) + "x" +
                     std::to_string(c.pictureHeight) + " into " + std::to_string(c.outputWidth) + "x" +
                     std::to_string(c.outputHeight) + " " + c.source);
        makeRenderers(c.outputWidth, c.outputHeight);
        setInvertingStages();
        renderer->setMixPictureNeeded(false);
        setDecks(c.ffmpegFormat, c.pixelFormat, c.pictureWidth, c.pictureHeight, false, c.source, c.blend.nextFormat,
                 c.blend.nextPixelFormat);
        for (OpenGLRenderer* r : {renderer.get(), full.get()})
            r->setScalingMethod(c.scaling);
        for (uint32_t deck = 0; deck < 2; ++deck) {
            RenderChannelAttributes& attributesOf = *attributes.channelAttributes(deck);
            attributesOf.brightness = c.brightness[deck];
            attributesOf.channelEffect = {};
            if (c.effect[deck]) attributesOf.channelEffect = {0, 1.0f, 0.5f, 0.5f, kInvertTag};
            attributesOf.frameBlending = int(deck) < c.blend.decks ? 1 : 0;
            decks[deck]->blendMix = c.blend.mix;
        }
        const uint8_t prepared = c.blend.decks > 0 ? 2 : 1;
        renderFrame(c.mix, prepared);
        renderFull();
        for (uint32_t deck = 0; deck < 2; ++deck) {
            ASSERT_TRUE(renderer->pipeInput(deck));
            EXPECT_TRUE(renderer->pipeInput(deck)->stale) << "deck " << deck << "'s input pipe was drawn";
            if (c.effect[deck]) {
                ASSERT_TRUE(renderer->pipeEffect(deck) && full->pipeEffect(deck));
                EXPECT_TRUE(renderer->pipeEffect(deck)->active) << "deck " << deck << "'s effect";
                // A converted picture lies within a level of the full path's, a blend of two within two.
                EXPECT_LE(
                    largestDifference(readKit(*renderer->pipeEffect(deck)->fbo), readKit(*full->pipeEffect(deck)->fbo)),
                    int(deck) < c.blend.decks ? 2 : 1)
                    << "deck " << deck << "'s effect's picture";
            }
        }
        EXPECT_LE(largestDifference(view->view->read(), fullView->view->read()), 2) << "the view";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (uint32_t deck = 0; deck < 2; ++deck)
            *attributes.channelAttributes(deck) = {};
        attributes.transitionAttributes()->transitionTag = 0;
        full.reset();
        renderer.reset();
    }
}

// The same effect drawn pixel on pixel against ffmpeg's own conversion of the picture, which
// neither the kits' 4:2:2 packing nor our programs touched: a fault that both paths share (they
// take the same packed picture) shows here. The tolerance is ffmpeg's against the kits' (see the
// texture-range kit's tests: their matrices round apart by up to 4 levels on testsrc2's bars) and
// a level for the pass.
TEST_P(DecodedPlanesInputTest, ADecksEffectDrawnFromItsPlanesGivesFfmpegsPicture)
{
    constexpr int kWidth = 48, kHeight = 32;
    for (const auto& [ffmpegFormat, pixelFormat] :
         {std::pair{"yuv420p", PixelFormat::YUV420P}, std::pair{"uyvy422", PixelFormat::UYVY422}}) {
        SCOPED_TRACE(ffmpegFormat);
        makeRenderers(kWidth, kHeight);
        setInvertingStages();
        renderer->setMixPictureNeeded(false);
        setDecks(ffmpegFormat, pixelFormat, kWidth, kHeight);
        for (uint32_t deck = 0; deck < 2; ++deck)
            attributes.channelAttributes(deck)->channelEffect = {0, 1.0f, 0.5f, 0.5f, kInvertTag};
        const std::vector<uint8_t> expected[2] = {ffmpegRGBA(ffmpegFormat, kWidth, kHeight, 0),
                                                  ffmpegRGBA(ffmpegFormat, kWidth, kHeight, 3)};
        for (uint32_t deck = 0; deck < 2; ++deck) {
            SCOPED_TRACE(deck == 0 ? "deck A" : "deck B");
            ASSERT_EQ(expected[deck].size(), size_t(kWidth) * kHeight * 4);
            renderFrame(float(deck), 1);
            EXPECT_TRUE(renderer->pipeInput(deck)->stale) << "the input pipe was drawn";
            const std::vector<uint8_t> shown = view->view->read();
            int largest = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    for (int component = 0; component < 3; ++component) {
                        const int got = shown[(size_t(y) * kWidth + size_t(x)) * 4 + size_t(component)];
                        const int inverted =
                            255 -
                            expected[deck][(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4 + size_t(component)];
                        largest = std::max(largest, std::abs(got - inverted));
                    }
            EXPECT_LE(largest, 5) << "the inverted picture";
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (uint32_t deck = 0; deck < 2; ++deck)
            attributes.channelAttributes(deck)->channelEffect = {};
        attributes.transitionAttributes()->transitionTag = 0;
        full.reset();
        renderer.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(PlanarLayouts, DecodedPlanesInputTest,
                         ::testing::Values(OpenGLTextureRangeKit::PlanarLayout::Planes,
                                           OpenGLTextureRangeKit::PlanarLayout::Packed),
                         [](const auto& info) {
                             return info.param == OpenGLTextureRangeKit::PlanarLayout::Planes ? "Planes" : "Packed";
                         });

}  // namespace
}  // namespace prasket::test
