// Building GLSL programs: what a working program draws, and what the console shows when a
// compile, a link or a uniform look-up fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/GLSLUtils.h"
#include "support/GLTestUtils.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Builds small GLSL programs through a GLSLAttributes record and checks what comes back. A test
// puts the source texts and a zero program name in the record, a build function fills in
// programObject, and the result is judged by a drawn pixel, by GL state or by the console text.
// Where the console matters, CaptureStderr comes before the call under test and GetCapturedStderr
// ends the capture, since only one capture of stderr can be open at a time.
const char* const kVertex = "void main() { gl_Position = ftransform(); }\n";
const char* const kTint = "uniform vec4 tint;\nvoid main() { gl_FragColor = tint; }\n";

using GLSLUtils = GLTest;

// Runs the whole life of a program in order: build, enable, set the uniform, draw, disable,
// delete.
TEST_F(GLSLUtils, BuiltProgramDrawsWithItsUniforms)
{
    GLSLAttributes program{kTint, kVertex, 0};
    CaptureStderr();
    ASSERT_TRUE(GetAndValidateProgramObject(program, "tint"));
    EXPECT_EQ(GetCapturedStderr(), "");

    RectFramebuffer target(4, 4);
    target.bind();
    EnableShader(program);
    const GLfloat tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // A uniform is set on the program in use, so EnableShader has to come first. The 0.5 of green
    // is 127.5 of 255, hence the 128 expected below.
    Uniform4f(GetUniformLocation(program, "tint"), tint);
    glRectf(0, 0, 4, 4);
    DisableShader();
    RectFramebuffer::unbind();
    EXPECT_TRUE(colourNear(target.pixel(1, 1), {255, 128, 0, 255}));
    // The -1 shows up a query that writes nothing, which a starting value of 0 would hide.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);

    DeleteProgramObject(program);
    EXPECT_NE(program.programObject, 0u);  // the field keeps its old value
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Having nothing to build is no compile failure: the result is false, but the console stays
// silent.
TEST_F(GLSLUtils, RecordWithoutSourcesBuildsNothing)
{
    GLSLAttributes program{nullptr, nullptr, 0};
    CaptureStderr();
    EXPECT_FALSE(GetProgramObject(program));
    EXPECT_EQ(program.programObject, 0u);
    EXPECT_EQ(GetCapturedStderr(), "");
}

// GetProgramObject carries on with the stage that did compile, so a true result doesn't prove that
// both stages are in the program. The count of attached shaders, 1 instead of 2, shows it.
TEST_F(GLSLUtils, FailedFragmentCompileIsLoggedAndTheVertexStageStillLinks)
{
    const char* broken = "void main() { gl_FragColor = vec4(1.0) }\n";
    GLSLAttributes program{broken, kVertex, 0};
    CaptureStderr();
    EXPECT_TRUE(GetProgramObject(program));
    const std::string console = GetCapturedStderr();
    EXPECT_THAT(console, HasSubstr("Shader compile log:\n"));
    EXPECT_THAT(console, HasSubstr(std::string("WARNING: Failed to compile shader!\n") + broken));
    EXPECT_NE(program.programObject, 0u);
    GLint shaders = 0;
    glGetProgramiv(program.programObject, GL_ATTACHED_SHADERS, &shaders);
    EXPECT_EQ(shaders, 1);
    DeleteProgramObject(program);
}

TEST_F(GLSLUtils, FailedLinkIsLoggedAndGivesNoProgram)
{
    // Compiles, but the function is defined nowhere.
    GLSLAttributes program{"vec4 colour();\nvoid main() { gl_FragColor = colour(); }\n", kVertex, 0};
    CaptureStderr();
    EXPECT_FALSE(GetAndValidateProgramObject(program, "undefined"));
    const std::string console = GetCapturedStderr();
    EXPECT_THAT(console, HasSubstr("Program link log:\n"));
    // The program's number follows in the message and can differ between runs, so just the text
    // before it is matched.
    EXPECT_THAT(console, HasSubstr("WARNING: Failed to link program 0x"));
    EXPECT_THAT(console,
                HasSubstr("WARNING: Failed to compile+link GLSL \"undefined\" fragment and/or vertex shader(s)!"));
    // After a failed link the field is 0 again, so a caller can test it instead of the result.
    EXPECT_EQ(program.programObject, 0u);
}

TEST_F(GLSLUtils, MissingUniformIsLoggedOncePerName)
{
    GLSLAttributes program{kTint, kVertex, 0};
    ASSERT_TRUE(GetProgramObject(program));
    CaptureStderr();
    // Six look-ups of two names must give two lines, one for each name.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(GetUniformLocation(program, "gainNotThere"), -1);
        EXPECT_EQ(GetUniformLocation(program, "offsetNotThere"), -1);
    }
    // A null name and one with bytes outside ASCII also give -1, but add nothing to the console.
    EXPECT_EQ(GetUniformLocation(program, nullptr), -1);
    EXPECT_EQ(GetUniformLocation(program, "t\xC3\xAFnt"), -1);
    EXPECT_EQ(GetCapturedStderr(),
              "WARNING: No such uniform named \"gainNotThere\"!\n"
              "WARNING: No such uniform named \"offsetNotThere\"!\n");
    DeleteProgramObject(program);
}

TEST_F(GLSLUtils, ProgramFromBundleResources)
{
    namespace fs = std::filesystem;
    const fs::path bundle = TempHome::path() / "Tint.plugin";
    fs::create_directories(bundle / "Contents/Resources");
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before it is read below.
    std::ofstream(bundle / "Contents/Resources/Tint.fs") << kTint;
    std::ofstream(bundle / "Contents/Resources/Tint.vs") << kVertex;
    // The accent sits in a GLSL comment, so the file is refused for its bytes and not for its
    // code.
    std::ofstream(bundle / "Contents/Resources/Accent.fs") << "// caf\xC3\xA9\n" << kTint;

    EXPECT_EQ(GetShaderSourceFromResource(bundle.string(), "Tint", "fs"), std::string(kTint));
    EXPECT_FALSE(GetShaderSourceFromResource(bundle.string(), "Accent", "fs"));  // not ASCII
    EXPECT_FALSE(GetShaderSourceFromResource(bundle.string(), "Missing", "fs"));
    EXPECT_FALSE(GetShaderSourceFromResource("", "Tint", "fs"));

    GLSLAttributes program{nullptr, nullptr, 0};
    // One name serves both stages: Tint.fs and Tint.vs are found from "Tint".
    ASSERT_TRUE(GetShaderFromBundle(program, "Tint", bundle.string()));
    EXPECT_NE(program.programObject, 0u);
    // The texts were the function's own; the record must not point at them afterwards.
    EXPECT_EQ(program.fragmentShaderSource, nullptr);
    EXPECT_EQ(program.vertexShaderSource, nullptr);
    DeleteProgramObject(program);
}

}  // namespace
}  // namespace prasket::test
