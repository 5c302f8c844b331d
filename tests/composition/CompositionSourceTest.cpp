/*
 * Checks a composition as a media source, from the choice of class by file name to the release of
 * its GL objects. Tests write small shaders into a folder of their own, open them directly or
 * through the MediaSource registry, set a time or inputs, and compare pixels read back with
 * colours worked out from the shader. Direct opening hands the reason for a failure to the caller,
 * whereas the registry path leaves it to be fetched by path afterwards. The fixture's context has
 * to be current whenever a test draws or reads pixels.
 */
#include "composition/CompositionSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "composition/CompositionFiles.h"
#include "composition/GLReleaseList.h"
#include "media/MediaOpenFailure.h"
#include "media/VideoSource.h"
#include "render/OpenGLInfo.h"
#include "render/PixelBuffer.h"
#include "support/EglContext.h"
#include "support/GLTestUtils.h"

namespace prasket {
namespace {

using test::colourNear;
using test::RGBA;

constexpr Size kSize{16, 8};

class CompositionSourceTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ::testing::internal::CaptureStderr();
        InitOpenGLInfo();
        ::testing::internal::GetCapturedStderr();
        // The order decides the places in the registry: the test below expects video first and
        // compositions second.
        VideoSource::load();
        CompositionSource::load();
    }
    // The blue of the frame the source draws now.
    RGBA frameColour(MediaSource& source)
    {
        TextureInfo info{};
        EXPECT_TRUE(source.textureInfo(&info, 0));
        test::RectFramebuffer target(int(kSize.width), int(kSize.height));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // glReadPixels reads from a framebuffer, not from a texture, so the texture is attached to
        // a temporary one. Rectangle textures have no mipmaps, hence level 0. The texture stays
        // the source's property and only the framebuffer is deleted.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, info.name, 0);
        RGBA colour{};
        glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return colour;
    }
    test::CompositionFolder files;
};

TEST_F(CompositionSourceTest, TheRegistryGivesFsFilesToCompositions)
{
    const auto& classes = MediaSource::registeredClasses();
    ASSERT_GE(classes.size(), 2u);
    EXPECT_EQ(classes[0], &VideoSource::mediaSourceClass());
    EXPECT_EQ(classes[1], &CompositionSource::mediaSourceClass());
    // None of these files needs to exist: the class is chosen from the name, and upper and lower
    // case count the same.
    for (const char* path : {"/a/b.fs", "/a/B.FS", "x.Fs"})
        EXPECT_EQ(MediaSource::_mediaSourceClassForFile(path), &CompositionSource::mediaSourceClass()) << path;
    EXPECT_FALSE(MediaSource::canLoadInMainThread("/a/b.fs"));
    EXPECT_EQ(MediaSource::_mediaSourceClassForFile("/a/b.fsh"), nullptr);
}

TEST_F(CompositionSourceTest, EachFrameRendersAtTheClockTimeUnderANewSampleNumber)
{
    auto source =
        MediaSource::mediaSourceWithFile(files.write("clock.fs", test::timeComposition()), nullptr, kSize, 20);
    ASSERT_TRUE(source);
    auto* composition = static_cast<CompositionSource*>(source.get());
    EXPECT_EQ(source->prepareFrames(2), 1u);
    EXPECT_FALSE(source->hasSupportedInputs());
    // No well-known input: the deck's media time drives it.
    const struct {
        double mediaTime;
        uint8_t blue;
    } frames[] = {{2.0, 51}, {5.0, 128}, {-3.0, 0}};
    // TIME / 10 gives blue 51 at time 2 and 127.5, rounded to 128, at time 5, while -3 goes
    // negative and is clamped to 0. Each frame also gets the next sample number, counting from 0.
    for (size_t i = 0; i < std::size(frames); ++i) {
        // The render time of 9 would give a blue of about 230, so taking the wrong clock cannot
        // pass.
        source->setMediaTime(frames[i].mediaTime, kTimeLogicAbsolute, 9.0, kTimeLogicAbsolute, 1.0);
        EXPECT_TRUE(colourNear(frameColour(*source), RGBA{128, 64, frames[i].blue, 255}, 1)) << i;
        EXPECT_TRUE(composition->textureCache()->hasTextureForSampleNum(i));
    }
    EXPECT_EQ(source->frameNumber(), std::size(frames));
    EXPECT_FALSE(source->textureInfo(nullptr, 1));
    EXPECT_FALSE(source->bindFrame(1));
}

TEST_F(CompositionSourceTest, AWellKnownInputMakesItRunOnTheRenderTime)
{
    auto source =
        CompositionSource::open(files.write("deck.fs", test::timeComposition(R"({"NAME": "Deck", "TYPE": "long"},
            {"NAME": "Mix", "TYPE": "float"}, {"NAME": "AudioSpectrum1", "TYPE": "audioFFT"},
            {"NAME": "BPM1", "TYPE": "color"}, {"NAME": "Image1", "TYPE": "image"})")),
                                kSize, 20, nullptr);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->hasSupportedInputs());
    // An input counts as present only if the file publishes it under a type that can take the
    // value.
    const struct {
        unsigned input;
        bool published;
    } inputs[] = {{kMediaInputDeck, true},
                  {kMediaInputMix, true},
                  {kMediaInputAudioSpectrum1, true},
                  {kMediaInputBPM1, false},  // a colour cannot take a tempo
                  {kMediaInputPath, false},
                  {kMediaInputMediaTitle1, false},
                  {21, false},
                  {1000, false}};
    for (const auto& c : inputs)
        EXPECT_EQ(source->hasInput(c.input), c.published) << c.input;
    EXPECT_TRUE(source->overlay()->hasInput(kCompositionInputImage1));
    EXPECT_FALSE(source->overlay()->hasInput(kCompositionInputImage2));

    source->setInputToIndex(kMediaInputDeck, 2);
    source->setInputToDouble(kMediaInputMix, 0.75);
    source->setInputToValue(kMediaInputAudioSpectrum1, std::any(std::vector<double>(8, 0.5)));
    EXPECT_EQ(source->isfRenderer()->inputValue("Deck"), std::vector<double>{2});
    EXPECT_EQ(source->isfRenderer()->inputValue("Mix"), std::vector<double>{0.75});
    source->setMediaTime(1.0, kTimeLogicAbsolute, 7.0, kTimeLogicAbsolute, 1.0);
    // Blue 179 is 7 / 10 * 255 = 178.5 rounded up, so TIME came from the render time; the media
    // time of 1 would give about 26.
    EXPECT_TRUE(colourNear(frameColour(*source), RGBA{128, 64, 179, 255}, 1));
}

// A deck or pad that gets no source for a composition tells the performer why in the words of
// "Cannot load <path>: ...", not only on the console: the reason the composition gave, until a
// later load of the same file makes a source.
TEST_F(CompositionSourceTest, TheReasonARefusedCompositionGaveIsTheReasonItCannotBeLoaded)
{
    const struct {
        const char* name;
        std::string text;
        const char* words;
    } cases[] = {
        {"unclosed.fs", "/*{\"INPUTS\": []}\nvoid main() {}\n", "line 1: the header comment is never closed"},
        {"wrong.fs", "/*{}*/\nvoid main() { gl_FragColor = nothing; }\n", "line 2:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.write(c.name, c.text);
        ::testing::internal::CaptureStderr();
        // The registry path returns only null, with no place for a reason, so the reason must be
        // remembered under the path until it is asked for below.
        EXPECT_FALSE(MediaSource::mediaSourceWithFile(path, nullptr, kSize, 20));
        ::testing::internal::GetCapturedStderr();
        const std::string told = cannotLoadMessage(path, mediaOpenFailure(path, nullptr));
        EXPECT_NE(told.find("Cannot load " + path + ": the composition could not be opened: " + c.words),
                  std::string::npos)
            << told;
        // Mended and loaded again, it has nothing against it.
        files.write(c.name, "/*{}*/\nvoid main() { gl_FragColor = vec4(1.0); }\n");
        // The same path now holds a good file, since write replaces the earlier text. A successful
        // load has to remove the remembered reason, or the old failure would be reported for a
        // file that plays.
        EXPECT_TRUE(MediaSource::mediaSourceWithFile(path, nullptr, kSize, 20));
        EXPECT_EQ(CompositionSource::whyRefused(path), "");
    }
}

TEST_F(CompositionSourceTest, BadFilesAreRefusedWithTheReason)
{
    // The cases fail for different reasons: the extension, the header, a missing main, the shader
    // compiler, and a pass width of 1e12 that is valid JSON but out of range.
    const struct {
        const char* name;
        std::string text;
        const char* words;
    } cases[] = {
        {"damaged.fs", "/*{\"INPUTS\": [}*/\nvoid main() {}\n", "line 1: the JSON header is damaged"},
        {"nomain.fs", "/*{}*/\n", "no main function"},
        {"wrong.fs", "/*{}*/\nvoid main() { gl_FragColor = nothing; }\n", "line 2:"},
        {"huge.fs", R"(/*{"PASSES": [{"TARGET": "a", "WIDTH": 1e12}, {}]}*/ void main() {})", "out of range"},
        {"notcomposition.txt", "/*{}*/\nvoid main() {}\n", "not a composition"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(CompositionSource::open(files.write(c.name, c.text), kSize, 20, &error)) << c.name;
        EXPECT_NE(error.find(c.words), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    // path only composes the name and writes nothing, so the file is really absent.
    EXPECT_FALSE(CompositionSource::open(files.path("missing.fs"), kSize, 20, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(MediaSource::mediaSourceWithFile(files.write("bad.fs", "nothing"), nullptr, kSize, 20));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("bad.fs"), std::string::npos);
}

TEST_F(CompositionSourceTest, ImportedImagesAreReadBesideTheFile)
{
    // A 4 x 4 picture made by ffmpeg: red on top, blue below.
    const std::string picture = files.path("pictures/rows.png");
    // Written only for its side effect: it creates the pictures folder, which ffmpeg would not do
    // itself.
    files.write("pictures/.keep", "");
    const std::string command =
        "ffmpeg -y -loglevel error -f lavfi -i color=c=red:s=4x2 -f lavfi -i "
        "color=c=blue:s=4x2 -filter_complex vstack -frames:v 1 " +
        picture;
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto source = CompositionSource::open(files.write("imported.fs", R"(/*{"ISFVSN": "2",
    "IMPORTED": {"rows": {"PATH": "pictures/rows.png"}}}*/
void main() { gl_FragColor = IMG_NORM_PIXEL(rows, isf_FragNormCoord); })"),
                                          kSize, 20, nullptr);
    ASSERT_TRUE(source);
    TextureInfo info{};
    ASSERT_TRUE(source->textureInfo(&info, 0));
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, info.name, 0);
    RGBA top{}, bottom{};
    // OpenGL counts rows from the bottom, so the top of the picture is row 8 - 1 = 7 and row 0 is
    // its lower edge. Reading both would reveal an image drawn upside down.
    glReadPixels(3, int(kSize.height) - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top.data());
    glReadPixels(3, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    EXPECT_TRUE(colourNear(top, RGBA{254, 0, 0, 255}, 2));
    EXPECT_TRUE(colourNear(bottom, RGBA{0, 0, 254, 255}, 2));

    std::string error;
    EXPECT_FALSE(CompositionSource::open(files.write("missing-picture.fs", R"(/*{"ISFVSN": "2",
    "IMPORTED": {"gone": {"PATH": "gone.png"}}}*/ void main() { gl_FragColor = IMG_THIS_PIXEL(gone); })"),
                                         kSize, 20, &error));
    // The message names the key from the header, not the path of the picture.
    EXPECT_NE(error.find("imported image \"gone\""), std::string::npos) << error;
}

TEST_F(CompositionSourceTest, ANewSizeRendersAtThatSize)
{
    auto source = CompositionSource::open(files.write("size.fs", R"(/*{}*/
void main() { gl_FragColor = vec4(RENDERSIZE / 255.0, 0.0, 1.0); })"),
                                          kSize, 0, nullptr);
    ASSERT_TRUE(source);
    // Even when opened with a memory figure of 0, the cache keeps room for two textures.
    EXPECT_EQ(source->textureCache()->capacity(), 2u);
    source->setSize(Size{40, 20});
    EXPECT_EQ(source->size().width, 40);
    // Dividing RENDERSIZE by 255 makes each colour byte equal to the size in pixels, so 40 x 20
    // reads back as red 40 and green 20.
    EXPECT_TRUE(colourNear(frameColour(*source), RGBA{40, 20, 0, 255}));
}

TEST_F(CompositionSourceTest, TheThumbnailNeedsAPreviewContext)
{
    const std::string path = files.write("thumb.fs", R"(/*{}*/
void main() { gl_FragColor = vec4(1.0, 0.0, fract(TIME), 1.0); })");
    // The preview context is set for the whole class, so the test clears it first and again at the
    // end, lest another test inherit it.
    CompositionSource::setPreviewContext(nullptr);
    EXPECT_FALSE(MediaSource::previewImageForFile(path));
    CompositionSource::setPreviewContext(&context());
    auto picture = MediaSource::previewImageForFile(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 640);
    EXPECT_EQ(picture->height(), 480);
    // Bytes 2 and 1 are red and green. Byte 0, blue, is left out because it depends on the TIME
    // used for the thumbnail.
    EXPECT_EQ(picture->data()[2], 255);  // BGRA: red
    EXPECT_EQ(picture->data()[1], 0);
    EXPECT_FALSE(MediaSource::previewImageForFile(files.write("broken.fs", "x")));
    CompositionSource::setPreviewContext(nullptr);
    // The fixture's context is made current again for whatever runs after the thumbnails, its
    // tear-down included.
    context().makeCurrent();
}

}  // namespace
}  // namespace prasket

namespace prasket {
namespace {

// Whoever holds the last reference (a deck at quit, a panel) may let it go on a thread where the
// context that made the source is not current: its GL objects then wait for that context instead
// of being deleted with none (an abort) or in another context (someone else's framebuffers).
TEST_F(CompositionSourceTest, TheLastReferenceLeavesItsGLObjectsToItsOwnContext)
{
    const std::string path = files.write("clock.fs", test::timeComposition());
    test::EglContext other;  // shares nothing with the fixture's context
    ASSERT_TRUE(other.valid()) << other.error();
    ASSERT_TRUE(context().makeCurrent());
    // Each case drops the last reference in a different situation and ends with the fixture's
    // context current on this thread, because the checks after it call glIsTexture there. The
    // waits flag tells whether the GL objects must outlive the source.
    const struct {
        const char* how;
        bool waits;
        std::function<void(std::shared_ptr<MediaSource>&)> drop;
    } cases[] = {
        {"with its context current", false, [](auto& source) { source.reset(); }},
        {"on a thread without a context", true,
         [](auto& source) { std::thread([held = std::move(source)]() mutable { held.reset(); }).join(); }},
        {"with another context current", true,
         [&](auto& source) {
             ASSERT_TRUE(other.makeCurrent());
             source.reset();
             EXPECT_EQ(GLReleaseList::releaseForCurrentContext(), 0u);  // not that context's objects
             other.doneCurrent();
             ASSERT_TRUE(context().makeCurrent());
         }},
    };
    for (const auto& drop : cases) {
        auto source = MediaSource::mediaSourceWithFile(path, nullptr, kSize, 20);
        ASSERT_TRUE(source) << drop.how;
        TextureInfo frame{};
        // A frame is drawn first, so that there is a texture whose name can be followed after the
        // source has gone.
        ASSERT_TRUE(source->textureInfo(&frame, 0)) << drop.how;
        // Counted beforehand and compared as a difference, so entries left by earlier work do not
        // matter. A waiting source adds one entry.
        const size_t waiting = GLReleaseList::pending();
        drop.drop(source);
        EXPECT_EQ(GLReleaseList::pending(), waiting + (drop.waits ? 1 : 0)) << drop.how;
        // While the objects wait, the texture still exists; the release in its own context,
        // checked next, is what deletes it.
        EXPECT_EQ(glIsTexture(frame.name) == GL_TRUE, drop.waits) << drop.how;
        EXPECT_EQ(GLReleaseList::releaseForCurrentContext(), drop.waits ? 1u : 0u) << drop.how;
        EXPECT_FALSE(glIsTexture(frame.name)) << drop.how;
        EXPECT_EQ(GLReleaseList::pending(), waiting) << drop.how;
    }
}

}  // namespace
}  // namespace prasket
