/*
 * Runs ISF shader texts through parseIsf and checks the document or the error that comes back,
 * then checks evaluateIsfExpression, which works out pass sizes, by itself. Nothing here needs a
 * GL context, as shaders are handled purely as text. Most tests walk a table of cases: a small
 * helper wraps a JSON header in a comment, the result is parsed, and the fields are compared with
 * the row. A read yields either a document or an error with a line and a message, so the document
 * is asserted before it is dereferenced.
 */
#include "composition/IsfDocument.h"

#include <gtest/gtest.h>

namespace prasket {
namespace {

std::string isf(const std::string& header, const std::string& body = "void main() { gl_FragColor = vec4(1.0); }\n")
{
    return "/*" + header + "*/\n" + body;
}

// The kind depends on names and types together. An inputImage declared as a float leaves the
// shader a Generator, and startImage with endImage makes a Transition only once a float called
// progress joins them.
TEST(IsfDocument, KindFollowsThePictureInputs)
{
    const struct {
        const char* inputs;
        IsfKind kind;
    } cases[] = {
        {R"([])", IsfKind::Generator},
        {R"([{"NAME": "level", "TYPE": "float"}])", IsfKind::Generator},
        {R"([{"NAME": "inputImage", "TYPE": "image"}])", IsfKind::Filter},
        {R"([{"NAME": "inputImage", "TYPE": "float"}])", IsfKind::Generator},
        {R"([{"NAME": "startImage", "TYPE": "image"}, {"NAME": "endImage", "TYPE": "image"},
             {"NAME": "progress", "TYPE": "float"}])",
         IsfKind::Transition},
        {R"([{"NAME": "startImage", "TYPE": "image"}, {"NAME": "endImage", "TYPE": "image"}])", IsfKind::Generator},
    };
    for (const auto& c : cases) {
        const auto read = parseIsf(isf(std::string(R"({"ISFVSN": "2", "INPUTS": )") + c.inputs + "}"));
        // The assertion ends the whole test at the first unreadable case, since the next line
        // dereferences the document. The inputs are printed because the rows have no names.
        ASSERT_TRUE(read.document) << c.inputs << ": " << read.error.text();
        EXPECT_EQ(read.document->kind, c.kind) << c.inputs;
    }
}

// One header declares an input of each type, so a change to how one type is read shows up beside
// the others. Values of all number types come back as lists of doubles: one for a float, two for a
// point2D, four for a color.
TEST(IsfDocument, EveryInputTypeGetsItsDefaultsAndRange)
{
    const auto read = parseIsf(isf(R"({
        "ISFVSN": "2.0",
        "INPUTS": [
            {"NAME": "hit", "TYPE": "event"},
            {"NAME": "on", "TYPE": "bool", "DEFAULT": true},
            {"NAME": "mode", "TYPE": "long", "DEFAULT": 2, "VALUES": [0, 1, 2], "LABELS": ["a", "b", "c"]},
            {"NAME": "level", "TYPE": "float", "DEFAULT": 0.25, "MIN": -1, "MAX": 2},
            {"NAME": "centre", "TYPE": "point2D", "DEFAULT": [0.5, 0.75], "MIN": [0, 0], "MAX": [1, 1]},
            {"NAME": "tint", "TYPE": "color", "DEFAULT": [1, 0.5, 0, 1]},
            {"NAME": "plain", "TYPE": "color"},
            {"NAME": "picture", "TYPE": "image"},
            {"NAME": "wave", "TYPE": "audio", "MAX": 256},
            {"NAME": "bands", "TYPE": "audioFFT"}
        ]})"));
    ASSERT_TRUE(read.document) << read.error.text();
    // Where the header gives nothing, the expected values show the fallback: an event starts at 0,
    // a color without DEFAULT is opaque black {0, 0, 0, 1}, and pictures and audio have no
    // default. A missing MIN or MAX stays an empty list rather than becoming 0 or 1. The MAX of
    // "wave" is a sample count, so its range is expected to be empty too.
    const struct {
        const char* name;
        IsfInputType type;
        std::vector<double> defaults, min, max;
    } expected[] = {
        {"hit", IsfInputType::Event, {0}, {}, {}},
        {"on", IsfInputType::Bool, {1}, {}, {}},
        {"mode", IsfInputType::Long, {2}, {}, {}},
        {"level", IsfInputType::Float, {0.25}, {-1}, {2}},
        {"centre", IsfInputType::Point2D, {0.5, 0.75}, {0, 0}, {1, 1}},
        {"tint", IsfInputType::Color, {1, 0.5, 0, 1}, {}, {}},
        {"plain", IsfInputType::Color, {0, 0, 0, 1}, {}, {}},
        {"picture", IsfInputType::Image, {}, {}, {}},
        {"wave", IsfInputType::Audio, {}, {}, {}},
        {"bands", IsfInputType::AudioFFT, {}, {}, {}},
    };
    // The lookup by name below would not notice an extra input, so the count is compared first.
    ASSERT_EQ(read.document->inputs.size(), std::size(expected));
    for (const auto& e : expected) {
        const IsfInput* input = read.document->input(e.name);
        ASSERT_NE(input, nullptr) << e.name;
        EXPECT_EQ(input->type, e.type) << e.name;
        // Doubles are compared exactly. That works because 0.25, 0.5 and 0.75 have exact binary
        // forms; a value such as 0.1 would depend on both sides being rounded alike.
        EXPECT_EQ(input->defaultValue, e.defaults) << e.name;
        EXPECT_EQ(input->minValue, e.min) << e.name;
        EXPECT_EQ(input->maxValue, e.max) << e.name;
    }
    EXPECT_EQ(read.document->input("mode")->values, (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(read.document->input("mode")->labels, (std::vector<std::string>{"a", "b", "c"}));
    // For audio, MAX lands here instead of in maxValue.
    EXPECT_EQ(read.document->input("wave")->maxSamples, 256);
}

// Sizes stay as expression text after parsing, because $WIDTH is not known until there is a render
// size. A plain number is therefore turned into text as well: HEIGHT 10 becomes "10".
TEST(IsfDocument, PassesKeepTargetsPersistenceFloatAndSizes)
{
    const auto read = parseIsf(isf(R"({"ISFVSN": "2", "PASSES": [
        {"TARGET": "half", "WIDTH": "$WIDTH/2", "HEIGHT": 10},
        {"TARGET": "trail", "PERSISTENT": true, "FLOAT": true},
        {}]})"));
    ASSERT_TRUE(read.document) << read.error.text();
    const auto& passes = read.document->passes;
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[0].target, "half");
    EXPECT_FALSE(passes[0].persistent);
    EXPECT_EQ(passes[0].width, "$WIDTH/2");
    EXPECT_EQ(passes[0].height, "10");
    EXPECT_TRUE(passes[1].persistent);
    EXPECT_TRUE(passes[1].floatTarget);
    // An empty pass object is valid and simply has no target; it must still count as a pass.
    EXPECT_TRUE(passes[2].target.empty());
    EXPECT_FALSE(read.document->upgradedFromVersion1);
}

// This header has no ISFVSN and names its persistent buffers in a separate PERSISTENT_BUFFERS
// object. The upgrade moves those settings onto the pass whose TARGET matches, so "trail" becomes
// persistent and float while the pass without a target stays as it was. The vv_ names turn into
// isf_ names in both the fragment source and the vertex source, which is parseIsf's second
// argument.
TEST(IsfDocument, AFirstVersionFileIsUpgraded)
{
    const auto read = parseIsf(isf(R"({
        "INPUTS": [{"NAME": "inputImage", "TYPE": "image"}],
        "PERSISTENT_BUFFERS": {"trail": {"FLOAT": true}},
        "PASSES": [{"TARGET": "trail"}, {}]})",
                                   "void main() { gl_FragColor = IMG_NORM_PIXEL(trail, vv_FragNormCoord); }\n"),
                               "void main() { vv_vertShaderInit(); }\n");
    ASSERT_TRUE(read.document) << read.error.text();
    const IsfDocument& document = *read.document;
    EXPECT_TRUE(document.upgradedFromVersion1);
    EXPECT_EQ(document.isfVersion, "2.0");
    EXPECT_TRUE(document.passes[0].persistent);
    EXPECT_TRUE(document.passes[0].floatTarget);
    EXPECT_FALSE(document.passes[1].persistent);
    EXPECT_NE(document.fragmentSource.find("isf_FragNormCoord"), std::string::npos);
    EXPECT_EQ(document.fragmentSource.find("vv_"), std::string::npos);
    EXPECT_NE(document.vertexSource.find("isf_vertShaderInit"), std::string::npos);
    EXPECT_EQ(document.kind, IsfKind::Filter);
}

// A missing ISFVSN alone does not make a file first-version. It takes a vv_ name in the shader or
// a PERSISTENT_BUFFERS key, here given as a list of names instead of an object. The second case
// also fixes that keys match in any letter case and that the number 1 counts as true. Every case
// ends up as version "2.0", upgraded or not.
TEST(IsfDocument, AnUnversionedFileIsOfTheFirstVersionOnlyWhenItShowsSo)
{
    struct Case {
        const char* name;
        const char* header;
        const char* shader;
        bool firstVersion;
        bool persistent;  // the first pass
    };
    const Case cases[] = {
        {"current keys only", R"({"PASSES": [{"TARGET": "trail", "PERSISTENT": true}, {}]})",
         "void main() { gl_FragColor = IMG_NORM_PIXEL(trail, isf_FragNormCoord); }\n", false, true},
        {"keys in any case", R"({"PASSES": [{"target": "trail", "persistent": 1, "Float": true}, {}]})",
         "void main() { gl_FragColor = vec4(0.0); }\n", false, true},
        {"first-version names", R"({"PASSES": [{"TARGET": "trail"}, {}]})",
         "void main() { gl_FragColor = IMG_NORM_PIXEL(trail, vv_FragNormCoord); }\n", true, false},
        {"first-version buffers", R"({"PERSISTENT_BUFFERS": ["trail"], "PASSES": [{"TARGET": "trail"}, {}]})",
         "void main() { gl_FragColor = vec4(0.0); }\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = parseIsf(isf(c.header, c.shader));
        ASSERT_TRUE(read.document) << read.error.text();
        EXPECT_EQ(read.document->upgradedFromVersion1, c.firstVersion);
        EXPECT_EQ(read.document->isfVersion, "2.0");
        EXPECT_EQ(read.document->passes[0].target, "trail");
        EXPECT_EQ(read.document->passes[0].persistent, c.persistent);
        EXPECT_EQ(read.document->fragmentSource.find("vv_"), std::string::npos);
    }
}

TEST(IsfDocument, BadFilesAreRefusedWithTheLine)
{
    const struct {
        std::string text;
        int line;
        const char* words;
    } cases[] = {
        {"void main() {}\n", 1, "does not start with a JSON header"},
        {"/*{\n \"ISFVSN\": \"2\",\n \"INPUTS\": [\n", 1, "never closed"},
        {"/*{\n \"ISFVSN\": \"2\",\n \"INPUTS\": [}\n}*/\nvoid main() {}\n", 3, "damaged"},
        {"/*{\n \"ISFVSN\": \"2\",\n \"INPUTS\": [\n  {\"NAME\": \"a\", \"TYPE\": \"float\"},\n"
         "  {\"NAME\": \"b\", \"TYPE\": \"colour\"}\n ]\n}*/\nvoid main() {}\n",
         5, "unknown TYPE \"colour\""},
        {"/*{\n \"INPUTS\": [\n  {\"NAME\": \"x y\", \"TYPE\": \"float\"}]\n}*/\nvoid main() {}\n", 3,
         "not a valid shader identifier"},
        {"/*{\"INPUTS\": [{\"NAME\": \"a\", \"TYPE\": \"float\"},\n{\"NAME\": \"a\", \"TYPE\": \"bool\"}]}*/\nvoid "
         "main() {}\n",
         1, "used twice"},
        {"/*{\n\"INPUTS\": [{\"NAME\": \"c\", \"TYPE\": \"color\",\n \"DEFAULT\": [1, 2]}]}*/\nvoid main() {}\n", 2,
         "4-number array"},
        {"/*{\"PASSES\": {}}*/\nvoid main() {}\n", 1, "PASSES is not a list"},
        {"\n/*{\"ISFVSN\": \"2\",\n \"DESCRIPTION\": 1e999}*/\nvoid main() {}\n", 2, "number overflow"},
        {"/*{\"INPUTS\": [{\"NAME\": \"m\", \"TYPE\": \"long\", \"VALUES\": [1, 1e300]}]}*/\nvoid main() {}\n", 1,
         "not whole numbers"},
        {"/*{}*/\nvoid mane() {}\n\n", 4, "no main function"},
        {"/*{}*/\nvoidmain() {}\nint main;", 3, "no main function"},
    };
    for (const auto& c : cases) {
        const auto read = parseIsf(c.text);
        EXPECT_FALSE(read.document) << c.text;
        // The line is compared exactly but the message only by a fragment, so the wording around
        // it can change without touching the table.
        EXPECT_EQ(read.error.line, c.line) << c.text << "\n" << read.error.text();
        EXPECT_NE(read.error.message.find(c.words), std::string::npos) << read.error.message;
    }
}

// The search for main has to accept a line break or tab between the words, a space before the
// bracket, an explicit void parameter and another declaration in front. Its counterpart is the
// refusal of "voidmain() {}" and "int main;" above.
TEST(IsfDocument, MainIsFoundHoweverItIsSpaced)
{
    for (const char* body : {"void main(){}", "void\n  main (void) {}", "float f(); void main\t() {}"})
        EXPECT_TRUE(parseIsf(isf("{}", body)).document) << body;
}

TEST(IsfDocument, SizeExpressions)
{
    // Variables are listed without the dollar sign that the expressions put before them.
    const std::vector<std::pair<std::string, double>> variables{{"WIDTH", 640}, {"HEIGHT", 480}, {"scale", 0.5}};
    // With these variables, floor($HEIGHT * $scale / 7) is 480 * 0.5 / 7 = 34.28, cut to 34. An
    // unknown variable, an unfinished sum, an unknown function and an empty text all give an empty
    // optional, so a failure cannot be mistaken for a size of 0.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"$WIDTH", 640},          {"$WIDTH / 2 + 1", 321},     {"floor($HEIGHT * $scale / 7)", 34},
        {"max(1, -$WIDTH)", 1},   {"pow(2, 3) * (1 + 1)", 16}, {"-(-4)", 4},
        {"$DEPTH", std::nullopt}, {"2 +", std::nullopt},       {"unknown(3)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluateIsfExpression(c.text, variables), c.value) << c.text;
    // A nesting too deep to be meant is refused rather than followed.
    EXPECT_FALSE(evaluateIsfExpression(std::string(100000, '-') + "1", variables));
}

}  // namespace
}  // namespace prasket
