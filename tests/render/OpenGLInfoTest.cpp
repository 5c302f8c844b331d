// The capability record: version flags and wrap modes from the version string, extension flags
// by whole word, and the alerts and console lines of missing extensions.
#include <gtest/gtest.h>

#include <string>

#include "AlertCapture.h"
#include "kit/GLSLUtils.h"
#include "render/OpenGLInfo.h"
#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The parser tests feed hand-written version and extension strings to FillOpenGLInfo and check the
// record it fills, the alerts it raises and the text it writes to stderr. They need no OpenGL
// context, and CheckForExtension is also tried directly on short lists. The last test uses the
// GLTest fixture instead and lets InitOpenGLInfo question the real driver. An AlertCapture is
// created before the call under test and its list is read afterwards.
const char* const kAllExtensions =
    "GL_ARB_imaging GL_ARB_texture_rectangle GL_EXT_framebuffer_object GL_ARB_shader_objects "
    "GL_ARB_shading_language_100 GL_ARB_vertex_shader GL_ARB_fragment_shader";

// Erases only the name and leaves both neighbouring spaces, so the parser also meets a leading or
// doubled space. The name must occur in the list: otherwise find returns npos and erase throws
// std::out_of_range.
std::string without(const std::string& extension)
{
    std::string all = kAllExtensions;
    all.erase(all.find(extension), extension.size());
    return all;
}

TEST(OpenGLInfoParser, VersionFlagsAndWrapModesFollowTheCharactersAroundTheFirstPoint)
{
    struct Case {
        const char* version;
        int highestMinor;  // highest set versionN flag's N, -1 for none
        GLint edge, border;
    };
    // The table walks down through the thresholds. At 1.3 both wrap modes have their own
    // constants, at 1.2 the border mode falls back to edge clamping, and below that both become
    // GL_CLAMP. "2." and "21" show that a digit is needed on both sides of a point.
    const Case cases[] = {
        {"2.1 Mesa 22.3.6", 5, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER},
        {"4.6 (Compatibility Profile) Mesa", 5, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER},
        {"1.5", 5, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER},
        {"1.3", 3, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER},
        {"1.2", 2, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {"1.1", 1, GL_CLAMP, GL_CLAMP},
        {"1.0", 0, GL_CLAMP, GL_CLAMP},
        {"10.0", -1, GL_CLAMP, GL_CLAMP},  // only the digit before the point counts
        {"0.9", -1, GL_CLAMP, GL_CLAMP},
        {".5", -1, GL_CLAMP, GL_CLAMP},
        {"2.", -1, GL_CLAMP, GL_CLAMP},
        {"21", -1, GL_CLAMP, GL_CLAMP},
        {nullptr, -1, GL_CLAMP, GL_CLAMP},
    };
    AlertCapture capture;
    for (const Case& c : cases) {
        // Building a std::string from a null pointer is undefined, so the null case gets a
        // printable name.
        const std::string label = c.version ? c.version : "(null)";
        OpenGLInfo info;
        FillOpenGLInfo(info, c.version, kAllExtensions, 8192);
        // Gathers the separate members so that the index is the minor version. For "1.3" entries 0
        // to 3 must be 1 and entries 4 and 5 must be 0, while a highestMinor of -1 expects six
        // zeros.
        const uint8_t flags[] = {info.version10, info.version11, info.version12,
                                 info.version13, info.version14, info.version15};
        for (int minor = 0; minor < 6; ++minor)
            EXPECT_EQ(flags[minor], minor <= c.highestMinor ? 1 : 0) << label << " version1" << minor;
        EXPECT_EQ(info.edgeWrapMode, c.edge) << label;
        EXPECT_EQ(info.borderWrapMode, c.border) << label;
        // The extension list is complete here, so the version alone decides: 1.0 is too old and
        // 1.1 is enough.
        EXPECT_EQ(info.requiredFeaturesPresent, c.highestMinor >= 1 ? 1 : 0) << label;
        // Expected even for a null or unreadable version: the flag says that the record was
        // filled, not that the driver is usable.
        EXPECT_EQ(info.initialised, 1);
        EXPECT_EQ(info.maxTextureSize, 8192);
        EXPECT_EQ(info.clearAlpha, 0.0f);
    }
    EXPECT_TRUE(capture.alerts.empty());
}

TEST(OpenGLInfoParser, MissingImagingIsOnlyALogLine)
{
    AlertCapture capture;
    OpenGLInfo info;
    // The capture has to start before the call. GetCapturedStderr both ends it and returns the
    // text, and comparing the whole text also catches an unexpected extra line.
    CaptureStderr();
    FillOpenGLInfo(info, "2.1", without("GL_ARB_imaging").c_str(), 0);
    EXPECT_EQ(GetCapturedStderr(), "Warning: GL_ARB_imaging unsupported\n");
    EXPECT_TRUE(capture.alerts.empty());
    EXPECT_EQ(info.imaging, 1);
    EXPECT_EQ(info.requiredFeaturesPresent, 1);
}

TEST(OpenGLInfoParser, EachMissingShaderExtensionGivesOneAlertAndOneLine)
{
    AlertCapture capture;
    OpenGLInfo info;
    CaptureStderr();
    FillOpenGLInfo(info, "2.1", without("GL_ARB_vertex_shader").c_str(), 0);
    // The console line is the alert's title in brackets followed by its message, so a change to
    // either wording must be made in both expectations.
    EXPECT_EQ(GetCapturedStderr(), ">> [OpenGL Info] WARNING: \"GL_ARB_vertex_shader\" extension is not available!\n");
    ASSERT_EQ(capture.alerts.size(), 1u);
    EXPECT_EQ(capture.alerts[0].title, "OpenGL Info");
    EXPECT_EQ(capture.alerts[0].message, "WARNING: \"GL_ARB_vertex_shader\" extension is not available!");
    EXPECT_FALSE(capture.alerts[0].exitOnError);
    // One missing shader extension out of the four is enough to set this flag, yet
    // requiredFeaturesPresent below stays 1: shader support is reported separately.
    EXPECT_EQ(info.shadersUnavailable, 1);
    EXPECT_EQ(info.vertexShader, 0);
    EXPECT_EQ(info.fragmentShader, 1);
    EXPECT_EQ(info.requiredFeaturesPresent, 1);

    // All four missing: reported in a fixed order, one alert each.
    capture.alerts.clear();
    FillOpenGLInfo(info, "2.1", "GL_ARB_imaging GL_ARB_texture_rectangle GL_EXT_framebuffer_object", 0);
    ASSERT_EQ(capture.alerts.size(), 4u);
    EXPECT_NE(capture.alerts[0].message.find("GL_ARB_shader_objects"), std::string::npos);
    EXPECT_NE(capture.alerts[3].message.find("GL_ARB_fragment_shader"), std::string::npos);
}

TEST(OpenGLInfoParser, ExtensionsMatchOnlyAsWholeWords)
{
    AlertCapture capture;
    OpenGLInfo info;
    // Longer names that contain the required ones do not count.
    CaptureStderr();
    FillOpenGLInfo(info, "2.1",
                   "GL_ARB_imaging GL_ARB_texture_rectangle_extra XGL_EXT_framebuffer_object GL_ARB_shader_objects "
                   "GL_ARB_shading_language_100 GL_ARB_vertex_shader GL_ARB_fragment_shader",
                   0);
    // The text is not needed, but the call must stay because it closes the capture; googletest
    // allows only one stderr capture at a time.
    GetCapturedStderr();
    // The first name fails because of its suffix, the second because of its prefix. Each costs one
    // alert, which makes two, and unlike a missing shader extension they clear
    // requiredFeaturesPresent.
    EXPECT_EQ(info.textureRectangle, 0);
    EXPECT_EQ(info.framebufferObject, 0);
    EXPECT_EQ(info.requiredFeaturesPresent, 0);
    EXPECT_EQ(info.shadersUnavailable, 0);
    EXPECT_EQ(capture.alerts.size(), 2u);

    struct Case {
        const char* extensions;
        bool found;
    };
    // "GL_AB GL_A" needs a search that carries on after a partial hit. "GL_A_ GL_AA" shows that an
    // underscore continues a word just as a letter does.
    const Case cases[] = {
        {"GL_A", true},   {"GL_B GL_A", true}, {"GL_AB GL_A", true}, {"GL_AB", false},
        {"XGL_A", false}, {"", false},         {nullptr, false},     {"GL_A_ GL_AA", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckForExtension("GL_A", c.extensions), c.found) << (c.extensions ? c.extensions : "(null)");
}

using OpenGLInfoOnDriver = GLTest;

TEST_F(OpenGLInfoOnDriver, TheTestDriverHasEverythingTheProgramNeeds)
{
    AlertCapture capture;
    CaptureStderr();
    InitOpenGLInfo();
    const std::string console = GetCapturedStderr();
    const OpenGLInfo* info = GetOpenGLInfo();
    EXPECT_EQ(info->initialised, 1);
    EXPECT_EQ(info->requiredFeaturesPresent, 1);
    EXPECT_EQ(info->version15, 1);
    EXPECT_FALSE(OpenGLInfoShadersUnavailable());
    EXPECT_EQ(info->edgeWrapMode, GL_CLAMP_TO_EDGE);
    // Only a lower bound, since the exact limit depends on the driver that runs the test.
    EXPECT_GE(info->maxTextureSize, 2048);
    EXPECT_TRUE(capture.alerts.empty()) << console;
    EXPECT_FALSE(UsesSoftwareRendering(true));
}

}  // namespace
}  // namespace prasket::test
