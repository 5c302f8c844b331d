// The kit the bundles share: the drawing helpers' numbers, the programs and their uniforms, the
// blur weights, the framebuffer kit's size and update bracket, the texture kits' layouts and
// flipped uploads, and the frame queue's order, texture ownership and pruning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "kit/BundleFrame.h"
#include "kit/FBOKit.h"
#include "kit/FrameQueue.h"
#include "kit/GaussianBlur.h"
#include "kit/TextureKit.h"
#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

using namespace prasket::bundle;

// Checks the shared kit in two groups. The BundleHelpersTest cases compare plain arithmetic with
// numbers worked out by hand and make no GL calls of their own. The PluginKitGLTest cases build
// programs, framebuffers, textures and a frame queue, then ask GL what state, pixels and texture
// names resulted. Pixels are read from whichever framebuffer is bound, so a kit's content can be
// read just between its beginUpdate and endUpdate.
TEST(BundleHelpersTest, NumbersOfTheHelpers)
{
    EXPECT_EQ(saturate(-0.5f), 0.0f);
    EXPECT_EQ(saturate(1.5f), 1.0f);
    // The curve is 3t² - 2t³ with t the place between the edges. Here t = 1/2 gives 0.75 - 0.25 =
    // 0.5; on the next line t = 0.25 gives 0.1875 - 0.03125 = 0.15625. Past the upper edge the
    // result stays 1.
    EXPECT_FLOAT_EQ(smoothstep(0, 2, 1), 0.5f);
    EXPECT_FLOAT_EQ(smoothstep(0, 1, 0.25), 0.15625f);
    EXPECT_EQ(smoothstep(1, 2, 5), 1.0f);
    // Base 2.71828, not e: the difference shows in the sixth digit for large exponents.
    EXPECT_FLOAT_EQ(gaussianFunction(0, 1), float(1 / std::sqrt(2 * M_PI)));
    // With x = 3 and a deviation of 1 the exponent is -9/2 = -4.5.
    EXPECT_FLOAT_EQ(gaussianFunction(3, 1), float(1 / std::sqrt(2 * M_PI) * std::pow(2.71828f, -4.5)));

    // The four values are spread evenly over 0 to 1, at 0, 1/3, 2/3 and 1. Position 1/3 therefore
    // hits the second value, 1, and position 1 the last, 9. A null array gives 0.
    const double values[] = {0, 1, 4, 9};
    EXPECT_EQ(smoothed(nullptr, 4, 0.5, false), 0.0);
    EXPECT_DOUBLE_EQ(smoothed(values, 4, 0.0, false), 0.0);
    EXPECT_DOUBLE_EQ(smoothed(values, 4, 1.0 / 3, false), 1.0);  // passes through the control values
    EXPECT_DOUBLE_EQ(smoothed(values, 4, 1.0, false), 9.0);
    // Between 0 and 1 the neighbours differ with wrapping: 9 before the first value, not 0.
    EXPECT_NE(smoothed(values, 4, 1.0 / 6, true), smoothed(values, 4, 1.0 / 6, false));
}

// The weights cover one half of a symmetric blur: w[0] is the centre and the other 19 serve both
// sides, 39 taps in all.
TEST(BundleHelpersTest, BlurWeightsSumToOneOverTheTapsOrCopy)
{
    for (float scale : {0.1f, 0.5f, 1.0f, 3.0f}) {
        const std::array<float, 20> w = blurWeights(scale);
        // Doubling the sum counts the centre twice, so it is taken off once. A total other than 1
        // would brighten or darken the blurred picture.
        const float total = 2 * std::accumulate(w.begin(), w.end(), 0.0f) - w[0];
        EXPECT_NEAR(total, 1.0f, 1e-5) << scale;
        EXPECT_GT(w[0], w[1]) << scale;
    }
    EXPECT_EQ(blurWeights(3.0f), blurWeights(1.0f));  // the deviation stops at 19.5
    // At a tiny scale the whole weight falls on the centre, so the blur hands the picture through
    // unchanged.
    const std::array<float, 20> copy = blurWeights(0.002f);
    EXPECT_EQ(copy[0], 1.0f);
    EXPECT_EQ(std::accumulate(copy.begin() + 1, copy.end(), 0.0f), 0.0f);
}

// Adds pixel reading to the GL fixture for the framebuffers that a kit binds itself.
class PluginKitGLTest : public GLTest {
protected:
    // One pixel of the framebuffer bound now.
    static RGBA readPixel(int x, int y)
    {
        // GL counts y from the bottom row, so (0, 0) is the lower left corner.
        RGBA pixel{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }
};

// Fails a build at each step in turn, fragment compile, vertex compile, link and validation,
// beside one program that works. GLSLProgram is stricter than GetProgramObject: one broken stage
// makes the whole program invalid.
TEST_F(PluginKitGLTest, ProgramsAreBuiltAndValidatedAndFailuresLeaveNone)
{
    using ::testing::HasSubstr;
    const std::string vertex = "void main() { gl_Position = ftransform(); gl_TexCoord[0] = gl_MultiTexCoord0; }\n";
    const std::string brokenFragment = "void main() { gl_FragColor = vec4(1.0) }\n";
    // Compiles and links, but both samplers read texture unit 0 as different kinds.
    const std::string clashingSamplers =
        "uniform sampler2D flat;\nuniform samplerCube cube;\n"
        "void main() { gl_FragColor = texture2D(flat, gl_TexCoord[0].xy)"
        " + textureCube(cube, gl_TexCoord[0].xyz); }\n";
    struct Case {
        std::string name, vertex, fragment;
        bool valid;
        // An empty list means that the console must stay silent. Otherwise each entry has to occur
        // somewhere in the output, as the driver adds log text of its own wording.
        std::vector<std::string> lines;  // expected on the console
    };
    const std::vector<Case> cases = {
        {"Working", vertex, "void main() { gl_FragColor = vec4(1.0); }\n", true, {}},
        {"BrokenFragment",
         vertex,
         brokenFragment,
         false,
         {"Shader compile log:\n", "WARNING: Failed to compile shader!\n" + brokenFragment,
          "WARNING: Failed to compile+link GLSL \"BrokenFragment\" fragment and/or vertex shader(s)!\n"}},
        {"BrokenVertex",
         "void main() { gl_Position = }\n",
         "void main() { gl_FragColor = vec4(1.0); }\n",
         false,
         {"WARNING: Failed to compile shader!\n",
          "WARNING: Failed to compile+link GLSL \"BrokenVertex\" fragment and/or vertex shader(s)!\n"}},
        {"Unlinked",
         vertex,
         "vec4 colour();\nvoid main() { gl_FragColor = colour(); }\n",
         false,
         {"Program link log:\n", "WARNING: Failed to link program 0x",
          "WARNING: Failed to compile+link GLSL \"Unlinked\" fragment and/or vertex shader(s)!\n"}},
        {"Clashing",
         vertex,
         clashingSamplers,
         false,
         {"ERROR: In validating program object!\n", "WARNING: Failed to validate the program object!\n"}},
    };
    for (const Case& c : cases) {
        // Names the table row in a failure message, which the loop would otherwise leave open.
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        const GLSLProgram program(c.name, GLSLProgram::Sources{c.vertex, c.fragment});
        const std::string console = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(program.valid(), c.valid);
        if (c.lines.empty()) {
            EXPECT_EQ(console, "");
        }
        for (const std::string& line : c.lines)
            EXPECT_THAT(console, HasSubstr(line));
    }
}

TEST_F(PluginKitGLTest, AUniformTheProgramLacksIsReportedOnceAndFoundAsNone)
{
    // The fragment stage really uses gain. A uniform that is declared but unused may be dropped by
    // the GLSL compiler and would then have no location.
    const GLSLProgram program("Gain", GLSLProgram::Sources{"void main() { gl_Position = ftransform(); }\n",
                                                           "uniform float gain;\n"
                                                           "void main() { gl_FragColor = vec4(gain); }\n"});
    ASSERT_TRUE(program.valid());
    ::testing::internal::CaptureStderr();
    // The locations come back in the order of the names, with a -1 in the place of a missing one,
    // so callers can go by position.
    const std::vector<GLint> locations = program.uniforms({"gain", "gainOfAnotherBundle"});
    // Bundles may look their uniforms up again each frame: the console hears of it once.
    EXPECT_EQ(program.uniform("gainOfAnotherBundle"), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "WARNING: No such uniform named \"gainOfAnotherBundle\"!\n");
    ASSERT_EQ(locations.size(), 2u);
    // GL chooses the number of a location, so the test asks just that there is one.
    EXPECT_GE(locations[0], 0);
    EXPECT_EQ(locations[1], -1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PluginKitGLTest, FramebufferKitUpdatesAndRestoresTheBinding)
{
    // Fractions are cut off, not rounded: 200.7 becomes 200.
    FBOKit kit(200.7f, 100.2f);
    EXPECT_EQ(kit.quadWidth(), 200);
    EXPECT_EQ(kit.quadHeight(), 100);
    EXPECT_TRUE(kit.isValid());

    // With a framebuffer of its own bound outside, the test can tell a restored binding from a
    // plain reset to 0.
    RectFramebuffer outer(4, 4);
    outer.bind();
    GLint outerName = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outerName);

    kit.beginUpdate(0, 0);
    EXPECT_TRUE(colourNear(readPixel(10, 10), {0, 0, 0, 255}));  // cleared once when built
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 200);
    // Red is drawn during the update to mark the content. It also leaves the clear colour red for
    // the later passes.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    kit.endUpdate();
    GLint after = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, outerName);

    kit.beginUpdate(0, 0);
    // (199, 99) is the last pixel of the 200 by 100 area, so a fill that stopped short would show
    // here.
    EXPECT_TRUE(colourNear(readPixel(199, 99), {255, 0, 0, 255}));  // bits 0 keep the content
    kit.endUpdate();
    // The colour bit asks for a clear on entry. It gives black although the clear colour was last
    // set to red above, so the caller's colour doesn't leak into the kit.
    kit.beginUpdate(0, GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(colourNear(readPixel(199, 99), {0, 0, 0, 255}));
    kit.endUpdate();
    RectFramebuffer::unbind();
}

TEST_F(PluginKitGLTest, TextureKitLayoutsAndFlippedUploads)
{
    // One pixel across with 4 bytes a row makes 4 samples, and 1 × 480 × 4 gives the 1920 bytes of
    // storage.
    const TextureKit column = TextureKit::nsImageCompatible(TextureKit::Kind::Range, 1, 480, 4);
    EXPECT_EQ(column.width(), 1u);
    EXPECT_EQ(column.height(), 480u);
    EXPECT_EQ(column.samplesPerPixel(), 4u);
    EXPECT_EQ(column.format(), GLenum(GL_RGBA));
    EXPECT_EQ(column.storageSize(), 1920u);

    // These odd settings stand for state left by a caller. The upload has to use its own, since a
    // row length of 7 would take the rows from the wrong places, and has to put these back
    // afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    // 300 bytes a row over 100 pixels is 3 samples, hence GL_RGB.
    TextureKit rgb = TextureKit::nsImageCompatible(TextureKit::Kind::Texture2D, 100, 2, 300);
    EXPECT_EQ(rgb.samplesPerPixel(), 3u);
    EXPECT_EQ(rgb.format(), GLenum(GL_RGB));
    EXPECT_EQ(rgb.type(), GLenum(GL_UNSIGNED_BYTE));
    EXPECT_EQ(rgb.unpackAlignment(), 1);

    // Top row first in the caller's bytes: red on top, blue below.
    std::vector<uint8_t> rows(600, 0);
    for (int x = 0; x < 100; ++x) {
        // Byte 0 of a pixel is red. The second row starts at byte 300, and its blue is byte 2 of
        // each pixel.
        rows[size_t(x) * 3] = 255;
        rows[300 + size_t(x) * 3 + 2] = 255;
    }
    rgb.updateWithData(rows.data());
    GLint alignment = 0, rowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(alignment, 2);
    EXPECT_EQ(rowLength, 7);
    // Back to GL's defaults, so that later uploads are not read with the odd settings.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    // Read back as RGBA, a row takes 400 bytes, so texels[400] starts the second row, which is the
    // top one.
    std::vector<uint8_t> texels(100 * 2 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The call reads the bound texture and nothing here binds it, so the test relies on
    // updateWithData leaving its texture bound until the unbind below.
    glGetTexImage(rgb.target(), 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(colourNear({texels[0], texels[1], texels[2], texels[3]}, {0, 0, 255, 255}));  // row 0: bottom
    EXPECT_TRUE(colourNear({texels[400], texels[401], texels[402], texels[403]}, {255, 0, 0, 255}));
    rgb.unbind();

    const TextureKit line = TextureKit::nsImageCompatible(TextureKit::Kind::Texture1D, 16, 1, 0);
    EXPECT_EQ(line.target(), GLenum(GL_TEXTURE_1D));
    EXPECT_TRUE(line.valid());
}

// A failed allocation must leave an object that can still be used: the calls on it do nothing and
// raise no GL error.
TEST_F(PluginKitGLTest, StorageThatCannotBeHadLeavesAKitWithoutTexture)
{
    ::testing::internal::CaptureStderr();
    // 40000 × 40000 is 1,600,000,000 texels, more than the kit can get storage for.
    TextureKit huge(TextureKit::Kind::Range, 40000, 40000, 0, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "OpenGL Texture Kit: Failure Allocating Memory For Texture Storage\n");
    EXPECT_FALSE(huge.valid());
    // Sixteen bytes are far less than one row of the kit, so an upload that went ahead would read
    // past their end.
    const std::vector<uint8_t> row(16, 255);
    huge.updateWithData(row.data());  // nothing to upload into
    huge.bind();
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Follows three frames from queueing to pruning. Index 0 is the newest, and its texture belongs to
// the queue's framebuffer, while an older item owns its texture and takes it along when it is
// removed.
TEST_F(PluginKitGLTest, FrameQueueKeepsNewestFirstOwnsOlderTexturesAndPrunes)
{
    glEnable(GL_TEXTURE_RECTANGLE);  // as the host calls its units
    const GLuint source = makeRectTexture(8, 8, solid(8, 8, {0, 255, 0, 255}));
    const KitRect rect{0, 0, 8, 8};
    FrameQueue queue(8, 8);
    // 99 is a marker: a failed look-up must leave the caller's variable as it was.
    GLuint texture = 99;
    queue.queueFrame(source, GL_TEXTURE_RECTANGLE, rect, rect, 1.0);  // not begun: nothing
    EXPECT_EQ(queue.numTexturesBuffered(), 0u);
    EXPECT_EQ(queue.frameTimeForIndex(0), 0.0);
    EXPECT_FALSE(queue.textureIDForIndex(0, &texture));
    EXPECT_EQ(texture, 99u);
    // The check is static and looks at the fixed range 0 to 29, not at how many frames are held.
    // Index 29 is valid here although the queue is empty.
    EXPECT_TRUE(FrameQueue::isValidIndex(29));
    EXPECT_FALSE(FrameQueue::isValidIndex(30));

    queue.beginUsingQueue();
    const double t = 10;
    std::vector<GLuint> names;
    // Stamps 8.5, 9.5 and 10 go in oldest first. Each new frame is read at index 0, so names[0]
    // belongs to the oldest and names[2] to the newest.
    for (double stamp : {t - 1.5, t - 0.5, t}) {
        queue.queueFrame(source, GL_TEXTURE_RECTANGLE, rect, rect, stamp);
        ASSERT_TRUE(queue.textureIDForIndex(0, &texture));
        names.push_back(texture);
    }
    EXPECT_EQ(queue.numTexturesBuffered(), 3u);
    EXPECT_EQ(queue.frameTimeForIndex(0), t);
    EXPECT_EQ(queue.frameTimeForIndex(2), t - 1.5);
    // The first frame has moved from index 0 to 2 and kept its texture name, so a name stays with
    // its frame as others arrive.
    ASSERT_TRUE(queue.textureIDForIndex(2, &texture));
    EXPECT_EQ(texture, names[0]);

    // The copy holds the source's picture.
    FBOKit reader(8, 8);
    reader.beginUpdate(0, GL_COLOR_BUFFER_BIT);
    // renderTextureRect draws the texture bound at the moment, so the copy is bound first. The
    // reader is cleared on entry, so green can come only from the copy.
    glBindTexture(GL_TEXTURE_RECTANGLE, names[2]);
    reader.renderTextureRect(rect, 1.0);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    EXPECT_TRUE(colourNear(readPixel(4, 4), {0, 255, 0, 255}));
    reader.endUpdate();

    // The window runs from 9 to 10: the frame at 8.5 goes, those at 9.5 and 10 stay.
    queue.cleanUpFrames(t, t - 1);
    EXPECT_EQ(queue.numTexturesBuffered(), 2u);
    EXPECT_FALSE(glIsTexture(names[0]));  // the pruned item's own texture
    EXPECT_TRUE(glIsTexture(names[1]));

    // The window is now 8.8 to 9.8. The frame at 9.5 lies inside it, yet it goes too: a newest
    // stamp of 10 beyond the window empties the whole queue.
    queue.cleanUpFrames(t - 0.2, t - 1.2);  // the newest stamp lies after the window
    EXPECT_EQ(queue.numTexturesBuffered(), 0u);
    EXPECT_FALSE(glIsTexture(names[1]));
    EXPECT_TRUE(glIsTexture(names[2]));  // the framebuffer's own texture stays with it

    // Ending use releases the framebuffer's texture as well, the one that pruning had spared.
    queue.endUsingQueue();
    EXPECT_FALSE(glIsTexture(names[2]));
    // The source stays the caller's: the queue made copies of it, so the test deletes it itself.
    glDeleteTextures(1, &source);
    glDisable(GL_TEXTURE_RECTANGLE);
}

}  // namespace
}  // namespace prasket::test
