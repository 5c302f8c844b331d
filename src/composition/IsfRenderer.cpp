/*
 * Turns a parsed ISF document into a GL program and draws its passes into a texture that the
 * caller supplies. The shader texts are composed first: picture functions become plain calls,
 * directives move to the top, and a prologue of uniforms goes in front, whose line count later
 * maps compile errors back to the file. Building gives every picture and pass target a texture
 * unit of its own; after that the setters store values or upload samples, and these reach the
 * program when a frame is drawn. A frame works out its pass sizes, then runs the passes in order,
 * each target swapping between two textures so that a pass can read what was last drawn there.
 * Building, sample upload, drawing and destruction make GL calls, so a context must be current for
 * them.
 */
#include "composition/IsfRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <sstream>

#include "render/TextureInfo.h"

namespace prasket {

namespace {

// Texture unit 0 is left to the caller; pictures use the units after it.
constexpr GLint kFirstPictureUnit = 1;

bool isWordCharacter(char c)
{
    // The cast matters: std::isalnum has undefined behaviour for negative values, which a plain
    // char can hold for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The arguments of a call whose opening parenthesis is at open, split at the top-level commas;
// end is set past the closing parenthesis. Nothing when the parentheses do not close.
std::optional<std::vector<std::string>> callArguments(const std::string& text, size_t open, size_t& end)
{
    // Starts with one empty argument, so a call with nothing between its parentheses yields one
    // empty string rather than an empty list.
    std::vector<std::string> arguments(1);
    int depth = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') ++depth;
        if (c == ')') {
            // A closing parenthesis at depth 0 belongs to the call itself. In "(img, vec2(1.0,
            // 2.0))" the inner one only brings the depth back from 1 to 0, and the comma inside
            // vec2 is not a split point, so the result is "img" and "vec2(1.0, 2.0)".
            if (depth == 0) {
                end = i + 1;
                for (auto& argument : arguments) {
                    // Trimming lets the caller test the picture name character by character; an
                    // argument made only of blanks becomes empty.
                    const size_t first = argument.find_first_not_of(" \t\r\n");
                    const size_t last = argument.find_last_not_of(" \t\r\n");
                    argument = first == std::string::npos ? std::string() : argument.substr(first, last - first + 1);
                }
                return arguments;
            }
            --depth;
        }
        if (c == ',' && depth == 0) {
            arguments.emplace_back();
            continue;
        }
        arguments.back() += c;
    }
    return std::nullopt;
}

// The picture functions become calls of the prologue's sampling function with the picture's
// own uniforms. Done on the text rather than by the GLSL preprocessor, which cannot paste the
// picture's name into its uniforms' names; replacements stay on one line, so line numbers hold.
std::string expandPictureFunctions(const std::string& text)
{
    static const char* const functions[] = {"IMG_THIS_NORM_PIXEL", "IMG_THIS_PIXEL", "IMG_NORM_PIXEL", "IMG_PIXEL",
                                            "IMG_SIZE"};
    std::string out;
    // Everything before this position is already in out, or was replaced; a match that is skipped
    // with continue stays uncopied until the next replacement or the final append.
    size_t copied = 0;
    for (size_t start = text.find("IMG_"); start != std::string::npos; start = text.find("IMG_", start + 1)) {
        // The match must begin an identifier: the "IMG_" inside MY_IMG_PIXEL is part of some other
        // name.
        if (start > 0 && isWordCharacter(text[start - 1])) continue;
        size_t nameEnd = start;
        while (nameEnd < text.size() && isWordCharacter(text[nameEnd]))
            ++nameEnd;
        const std::string function = text.substr(start, nameEnd - start);
        // The whole identifier is compared, so a longer name such as IMG_PIXELS is not taken for
        // IMG_PIXEL.
        if (std::none_of(std::begin(functions), std::end(functions), [&](const char* f) { return function == f; }))
            continue;
        size_t open = nameEnd;
        while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open])))
            ++open;
        if (open >= text.size() || text[open] != '(') continue;
        size_t end = open + 1;
        const auto arguments = callArguments(text, open, end);
        // IMG_PIXEL and IMG_NORM_PIXEL take a picture and a position; the other functions take the
        // picture alone.
        const size_t wanted = (function == "IMG_PIXEL" || function == "IMG_NORM_PIXEL") ? 2 : 1;
        // The first argument is pasted into uniform names, so it has to be a bare identifier; an
        // expression there could not form one.
        if (!arguments || arguments->size() != wanted || (*arguments)[0].empty() ||
            !std::all_of((*arguments)[0].begin(), (*arguments)[0].end(), isWordCharacter))
            continue;  // left as written: the compiler then names the line
        const std::string& image = (*arguments)[0];
        // The first three arguments of isf_pixel, in the order of its parameters: sampler, size,
        // flip. The coordinate that follows is put in parentheses, so that "a + b" is multiplied
        // by the size as a whole.
        const std::string uniforms = image + ", _" + image + "_imgSize, _" + image + "_flip, ";
        std::string replacement;
        if (function == "IMG_SIZE")
            replacement = "_" + image + "_imgSize";
        else if (function == "IMG_PIXEL")
            replacement = "isf_pixel(" + uniforms + "(" + (*arguments)[1] + "))";
        else if (function == "IMG_NORM_PIXEL")
            replacement = "isf_pixel(" + uniforms + "(" + (*arguments)[1] + ") * _" + image + "_imgSize)";
        else
            replacement = "isf_pixel(" + uniforms + "isf_FragNormCoord * _" + image + "_imgSize)";
        // Line breaks inside the call are kept after it, so that later lines keep their numbers.
        const auto breaks = std::count(text.begin() + std::ptrdiff_t(start), text.begin() + std::ptrdiff_t(end), '\n') -
                            std::count(replacement.begin(), replacement.end(), '\n');
        // Breaks inside the second argument travel with it into the replacement, so only the
        // difference is added. A call spread over three lines with one break inside its coordinate
        // has two breaks, keeps one, and gets one more here.
        if (breaks > 0) replacement.append(size_t(breaks), '\n');
        out.append(text, copied, start - copied);
        out += replacement;
        copied = end;
        // The loop searches from start + 1, so scanning resumes exactly at end, just after the
        // replaced call.
        start = end - 1;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// Takes the #version and #extension lines out of the text (leaving the lines empty) so that
// they can open the composed shader, as GLSL wants them before anything else.
std::string takeDirectives(std::string& text, std::string& version)
{
    std::string extensions;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const size_t first = text.find_first_not_of(" \t", lineStart);
        // On a blank line the search runs on into a later line or gives npos; both fail the
        // comparison with lineEnd, so the line is skipped.
        if (first < lineEnd && text[first] == '#') {
            const std::string line = text.substr(first, lineEnd - first);
            // Reading the word through a stream skips blanks after the '#', so "#  version 120" is
            // recognised as well.
            std::istringstream words(line.substr(1));
            std::string directive;
            words >> directive;
            if (directive == "version" || directive == "extension") {
                (directive == "version" ? version : extensions) =
                    (directive == "version" ? "" : extensions) + line + "\n";
                // Overwriting with spaces keeps the length and the line break, so lineEnd stays
                // valid and later lines keep their numbers.
                std::fill(text.begin() + std::ptrdiff_t(lineStart), text.begin() + std::ptrdiff_t(lineEnd), ' ');
            }
        }
        lineStart = lineEnd + 1;
    }
    return extensions;
}

// The GLSL type must fit the glUniform call that setUniforms makes for the same input type; a new
// input type needs both places changed. Pictures and audio inputs share the default case, since
// all of them are sampled as rectangle textures.
const char* uniformType(IsfInputType type)
{
    switch (type) {
        case IsfInputType::Event:
        case IsfInputType::Bool:
            return "bool";
        case IsfInputType::Long:
            return "int";
        case IsfInputType::Float:
            return "float";
        case IsfInputType::Point2D:
            return "vec2";
        case IsfInputType::Color:
            return "vec4";
        default:
            return "sampler2DRect";
    }
}

// Each picture needs its size and orientation beside the sampler, because isf_pixel works in
// texels and has to mirror pictures whose first row is the top one.
std::string pictureUniforms(const std::string& name)
{
    return "uniform sampler2DRect " + name + ";\nuniform vec2 _" + name + "_imgSize;\nuniform bool _" + name +
           "_flip;\n";
}

// The declarations both shaders share: built-ins, inputs, pass targets, imported pictures and
// the sampling function behind the IMG_ functions.
std::string declarations(const IsfDocument& document)
{
    std::string text =
        "uniform int PASSINDEX;\nuniform vec2 RENDERSIZE;\nuniform float TIME;\nuniform float TIMEDELTA;\n"
        "uniform vec4 DATE;\nuniform int FRAMEINDEX;\nvarying vec2 isf_FragNormCoord;\n";
    for (const IsfInput& input : document.inputs) {
        if (input.isImage())
            text += pictureUniforms(input.name);
        else
            text += std::string("uniform ") + uniformType(input.type) + " " + input.name + ";\n";
    }
    std::vector<std::string> targetNames;
    for (const IsfPass& pass : document.passes) {
        // Several passes may draw into one target; its uniforms are declared once, just as build
        // keeps one Target for each name.
        if (pass.target.empty() || std::find(targetNames.begin(), targetNames.end(), pass.target) != targetNames.end())
            continue;
        targetNames.push_back(pass.target);
        text += pictureUniforms(pass.target);
    }
    for (const IsfImportedImage& image : document.imported)
        text += pictureUniforms(image.name);
    // Rectangle textures are addressed in texels, not 0 to 1. A flipped picture is mirrored in y:
    // with a height of 100, position 0.5 reads 99.5, the centre of the row at the other end.
    text +=
        "vec4 isf_pixel(sampler2DRect image, vec2 size, bool flip, vec2 position) {\n"
        "  return texture2DRect(image, flip ? vec2(position.x, size.y - position.y) : position);\n}\n";
    return text;
}

int countLines(const std::string& text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

// The driver's compile log with its line numbers turned into the file's (Mesa writes
// "0:12(5): error: ...", others "ERROR: 0:12: ..."); firstLine gets the first error's line.
std::string fileLog(const std::string& log, int prologueLines, int& firstLine)
{
    auto digitsEnd = [&log](size_t at) {
        while (at < log.size() && std::isdigit(static_cast<unsigned char>(log[at])))
            ++at;
        return at;
    };
    std::string out;
    firstLine = 0;
    size_t at = 0;
    while (at < log.size()) {
        // A location: digits ':' digits, an optional "(digits)", then ':'.
        const bool startsNumber = std::isdigit(static_cast<unsigned char>(log[at])) &&
                                  (at == 0 || !std::isdigit(static_cast<unsigned char>(log[at - 1])));
        if (startsNumber) {
            const size_t sourceEnd = digitsEnd(at);
            const size_t lineStart = sourceEnd + 1;
            // Without a colon after the first number, lineEnd equals lineStart, which reads as an
            // empty line number and fails the test below.
            const size_t lineEnd = sourceEnd < log.size() && log[sourceEnd] == ':' ? digitsEnd(lineStart) : lineStart;
            size_t next = lineEnd;
            if (next < log.size() && log[next] == '(') {
                const size_t columnEnd = digitsEnd(next + 1);
                if (columnEnd > next + 1 && columnEnd < log.size() && log[columnEnd] == ')') next = columnEnd + 1;
            }
            // At most eight digits are accepted, so std::stoi cannot overflow; longer digit runs
            // are copied as plain text.
            if (lineEnd > lineStart && lineEnd - lineStart < 9 && next < log.size() && log[next] == ':') {
                const int line = std::stoi(log.substr(lineStart, lineEnd - lineStart)) - prologueLines;
                if (firstLine == 0 && line > 0) firstLine = line;
                out += "line " + std::to_string(std::max(line, 0)) + ":";
                at = next + 1;
                continue;
            }
        }
        out += log[at++];
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\0'))
        out.pop_back();
    return out;
}

// Returns the shader, which the caller must delete, or 0 after deleting it here. The failure is
// filled in only when a pointer was given.
GLuint compile(GLenum kind, const std::string& text, int prologueLines, IsfError* failure, const char* what)
{
    const GLuint shader = glCreateShader(kind);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating zero and may be 0 for an empty log; one byte at
    // least keeps the buffer usable.
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    glDeleteShader(shader);
    if (failure) {
        int line = 0;
        // Passing c_str() cuts the log at its first zero byte, so the unused end of the buffer
        // does not reach the message. The line goes into the error only for the fragment shader,
        // since a vertex line would refer to the companion .vs file; it still appears in the
        // message text.
        const std::string text2 = fileLog(log.c_str(), prologueLines, line);
        *failure = {std::string("the ") + what + " shader does not compile: " + text2,
                    kind == GL_FRAGMENT_SHADER ? line : 0};
    }
    return 0;
}

}  // namespace

// The state of one declared input or one imported picture. Declared inputs come first, in document
// order; imported pictures follow with a null input pointer, which keeps the setters from finding
// them by name. The pointer refers into doc.inputs, so that vector must not change while the
// renderer lives.
struct IsfRenderer::InputState {
    const IsfInput* input = nullptr;
    // Starts as a copy of the default value and keeps its length; setUniforms indexes it by input
    // type without checking, so the setters must not resize it.
    std::vector<double> value;
    // What is sampled: either a texture handed in through setInputImage, which is not deleted
    // here, or ownTexture.
    IsfImage image;
    GLuint ownTexture = 0;  // samples uploaded by setInputSamples, or an imported picture
    GLint valueLocation = -1, sizeLocation = -1, flipLocation = -1;
    // The texture unit reserved in build; it stays -1 for inputs that are not pictures, and
    // bindPictures skips those.
    GLint unit = -1;
};

// A named pass target, held as two textures. A pass draws into textures[1 - front] while shaders
// sample textures[front], so a pass can read its own target without reading and writing the same
// texture.
struct IsfRenderer::Target {
    std::string name;
    bool persistent = false;
    // What the file asks for; prepareTarget falls back to 8 bits when float textures are not
    // available.
    bool floatTexture = false;
    GLuint textures[2] = {0, 0};
    int front = 0;  // the texture with the last drawn contents
    int width = 0, height = 0;
    GLint samplerLocation = -1, sizeLocation = -1, flipLocation = -1;
    GLint unit = -1;
};

// Composes both shader texts without any GL call. The order of the prologue is fixed by GLSL:
// #version, then #extension, then declarations. The line counts are taken from the finished
// prologues, so anything added to them is counted without further work.
IsfShaderTexts buildIsfShaderTexts(const IsfDocument& document)
{
    IsfShaderTexts texts;
    std::string fragmentBody = expandPictureFunctions(document.fragmentSource);
    // A file without a vertex shader gets one that only calls the initialiser from the prologue.
    // That initialiser maps the quad's corners from -1..1 to 0..1, so (-1, 1) becomes (0, 1) in
    // isf_FragNormCoord.
    std::string vertexBody = document.vertexSource.empty() ? std::string("void main() {\n  isf_vertShaderInit();\n}\n")
                                                           : expandPictureFunctions(document.vertexSource);
    std::string fragmentVersion, vertexVersion;
    const std::string fragmentExtensions = takeDirectives(fragmentBody, fragmentVersion);
    const std::string vertexExtensions = takeDirectives(vertexBody, vertexVersion);
    // Rectangle samplers are core from GLSL 1.40; older texts need the extension.
    const std::string rectangle = "#extension GL_ARB_texture_rectangle : enable\n";
    const std::string shared = declarations(document);
    const std::string fragmentPrologue = fragmentVersion + rectangle + fragmentExtensions + shared;
    const std::string vertexPrologue = vertexVersion + rectangle + vertexExtensions + shared +
                                       "void isf_vertShaderInit() {\n  gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);\n"
                                       "  isf_FragNormCoord = gl_Vertex.xy * 0.5 + 0.5;\n}\n";
    texts.fragment = fragmentPrologue + fragmentBody;
    texts.vertex = vertexPrologue + vertexBody;
    texts.fragmentPrologueLines = countLines(fragmentPrologue);
    texts.vertexPrologueLines = countLines(vertexPrologue);
    return texts;
}

// The document is moved into the renderer before build runs, because build keeps pointers into it.
// When build fails, returning null destroys the half-built renderer, and its destructor releases
// whatever GL objects exist by then.
std::unique_ptr<IsfRenderer> IsfRenderer::create(IsfDocument document, Size renderSize, IsfError* failure,
                                                 const std::string& folder, const IsfImageLoader& loader)
{
    std::unique_ptr<IsfRenderer> renderer(new IsfRenderer());
    renderer->doc = std::move(document);
    renderer->size = renderSize;
    if (!renderer->build(folder, loader, failure)) return nullptr;
    return renderer;
}

bool IsfRenderer::build(const std::string& folder, const IsfImageLoader& loader, IsfError* failure)
{
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &maxTextureSize);
    // passSize uses this as its upper limit, so it has to be positive before the pass check below.
    if (maxTextureSize <= 0) maxTextureSize = 4096;
    // Float textures are core from GL 3.0, which epoxy reports as 30; older contexts need the
    // extension.
    floatTexturesAvailable = epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_texture_float");

    // Pass sizes are checked before anything is built: an absurd one refuses the file.
    for (size_t i = 0; i < doc.passes.size(); ++i) {
        // The list inputs is still empty here, so passSize evaluates the expressions with the
        // default values from the document. On failure it leaves its reason in error.
        if (!passSize(doc.passes[i])) {
            if (failure) *failure = {"pass " + std::to_string(i + 1) + ": " + error, 0};
            return false;
        }
    }

    const IsfShaderTexts texts = buildIsfShaderTexts(doc);
    const GLuint vertex = compile(GL_VERTEX_SHADER, texts.vertex, texts.vertexPrologueLines, failure, "vertex");
    if (!vertex) return false;
    const GLuint fragment =
        compile(GL_FRAGMENT_SHADER, texts.fragment, texts.fragmentPrologueLines, failure, "fragment");
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion; GL frees them together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(size_t(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
        if (failure) *failure = {std::string("the shaders do not link: ") + log.c_str(), 0};
        return false;
    }

    // GL gives -1 for a uniform that the linked shaders do not use, and glUniform calls ignore
    // that location, so most of the code below needs no check for it.
    auto location = [this](const std::string& name) { return glGetUniformLocation(program, name.c_str()); };
    timeLocation = location("TIME");
    timeDeltaLocation = location("TIMEDELTA");
    frameIndexLocation = location("FRAMEINDEX");
    renderSizeLocation = location("RENDERSIZE");
    dateLocation = location("DATE");
    passIndexLocation = location("PASSINDEX");

    // The glUniform1i calls below write to the program in use. Sampler units are set once here and
    // stay with the program, so drawing a frame only has to bind textures to these units.
    glUseProgram(program);
    GLint unit = kFirstPictureUnit;
    inputs.reserve(doc.inputs.size() + doc.imported.size());
    for (const IsfInput& input : doc.inputs) {
        InputState state;
        state.input = &input;
        state.value = input.defaultValue;
        state.valueLocation = location(input.name);
        if (input.isImage()) {
            state.sizeLocation = location("_" + input.name + "_imgSize");
            state.flipLocation = location("_" + input.name + "_flip");
            state.unit = unit++;
            glUniform1i(state.valueLocation, state.unit);
        }
        inputs.push_back(std::move(state));
    }
    for (const IsfImportedImage& imported : doc.imported) {
        InputState state;
        state.valueLocation = location(imported.name);
        state.sizeLocation = location("_" + imported.name + "_imgSize");
        state.flipLocation = location("_" + imported.name + "_flip");
        state.unit = unit++;
        glUniform1i(state.valueLocation, state.unit);
        inputs.push_back(std::move(state));
        if (!loader) continue;  // drawn black
        // A path beginning with '/' is used as written, as is any path when no folder was given;
        // otherwise the folder is put in front.
        const bool absolute = !imported.path.empty() && imported.path[0] == '/';
        const std::string path = absolute || folder.empty() ? imported.path : folder + "/" + imported.path;
        const auto pixels = loader(path);
        // The multiplication is done in size_t so that large dimensions do not overflow int. A 640
        // x 480 picture must bring at least 1,228,800 bytes, or the upload would read past the
        // buffer.
        if (!pixels || pixels->width < 1 || pixels->height < 1 ||
            pixels->rgba.size() < size_t(pixels->width) * size_t(pixels->height) * 4) {
            // From here on the program is in use, so it is released before leaving with an error.
            glUseProgram(0);
            if (failure) *failure = {"the imported image \"" + imported.name + "\" (" + path + ") cannot be read", 0};
            return false;
        }
        InputState& picture = inputs.back();
        picture.ownTexture = NewRectangleTexture(pixels->width, pixels->height, GL_RGBA8, pixels->rgba.data());
        // Rows come from the top; GL's first row is the bottom one.
        picture.image = {picture.ownTexture, Size{double(pixels->width), double(pixels->height)}, true};
    }
    for (const IsfPass& pass : doc.passes) {
        if (pass.target.empty()) continue;
        auto existing =
            std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.name == pass.target; });
        // When passes share a target, one of them asking for persistence or float precision is
        // enough for the whole target.
        if (existing != targets.end()) {
            existing->persistent = existing->persistent || pass.persistent;
            existing->floatTexture = existing->floatTexture || pass.floatTarget;
            continue;
        }
        Target target;
        target.name = pass.target;
        target.persistent = pass.persistent;
        target.floatTexture = pass.floatTarget;
        target.samplerLocation = location(pass.target);
        target.sizeLocation = location("_" + pass.target + "_imgSize");
        target.flipLocation = location("_" + pass.target + "_flip");
        target.unit = unit++;
        glUniform1i(target.samplerLocation, target.unit);
        // The textures are not created yet: their size can depend on input values, so
        // prepareTarget makes them when a frame is drawn.
        targets.push_back(std::move(target));
    }
    glUseProgram(0);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    // The variable unit is now the next free unit. With 16 units, pictures may take 1 to 15 and
    // leave it at 16, which still passes; one more picture is refused.
    if (unit > units) {
        if (failure)
            *failure = {"the composition uses " + std::to_string(unit - kFirstPictureUnit) +
                            " pictures; this GL samples at most " + std::to_string(units - kFirstPictureUnit),
                        0};
        return false;
    }
    glGenFramebuffers(1, &framebuffer);
    return true;
}

// Also runs for a renderer whose build stopped early, so everything may still be 0;
// glDeleteTextures ignores zero names. Textures given through setInputImage are left to their
// owner.
IsfRenderer::~IsfRenderer()
{
    for (InputState& state : inputs)
        if (state.ownTexture) glDeleteTextures(1, &state.ownTexture);
    for (Target& target : targets)
        glDeleteTextures(2, target.textures);
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (program) glDeleteProgram(program);
}

// Fills the existing components: missing numbers become 0 and surplus ones are ignored, so a color
// set from {1, 0.5} becomes {1, 0.5, 0, 0}. MIN and MAX are not applied here. False means an
// unknown name or a picture input.
bool IsfRenderer::setInputValue(const std::string& name, const std::vector<double>& value)
{
    for (InputState& state : inputs) {
        if (!state.input || state.input->name != name) continue;
        if (state.input->isImage()) return false;
        for (size_t i = 0; i < state.value.size(); ++i)
            state.value[i] = i < value.size() ? value[i] : 0.0;
        return true;
    }
    return false;
}

// Sets the first component and zeroes the others, so a point2D given 3 becomes (3, 0).
bool IsfRenderer::setInputValue(const std::string& name, double value)
{
    for (InputState& state : inputs) {
        if (!state.input || state.input->name != name) continue;
        if (state.input->isImage()) return false;
        std::fill(state.value.begin(), state.value.end(), 0.0);
        if (!state.value.empty()) state.value[0] = value;
        return true;
    }
    return false;
}

// Stores the description of the texture without copying its pixels, so the texture must still
// exist when a frame is drawn. Audio inputs are accepted too.
bool IsfRenderer::setInputImage(const std::string& name, const IsfImage& image)
{
    for (InputState& state : inputs) {
        if (!state.input || state.input->name != name || !state.input->isImage()) continue;
        state.image = image;
        return true;
    }
    return false;
}

// Uploads the samples as a texture one row high, for audio and audioFFT inputs only. An empty list
// leaves the previous samples in place and still counts as success.
bool IsfRenderer::setInputSamples(const std::string& name, const std::vector<float>& samples)
{
    for (InputState& state : inputs) {
        if (!state.input || state.input->name != name || state.input->isImage() == false ||
            state.input->type == IsfInputType::Image)
            continue;
        const int count = int(samples.size());
        if (count == 0) return true;
        // Each sample is repeated in all four channels, so a shader may read it from whichever
        // component it likes.
        std::vector<float> rgba(size_t(count) * 4);
        for (int i = 0; i < count; ++i)
            std::fill_n(rgba.begin() + i * 4, 4, samples[size_t(i)]);
        const bool useFloat = floatTexturesAvailable;
        std::vector<unsigned char> bytes;
        if (!useFloat) {
            bytes.resize(rgba.size());
            // The 8-bit fallback limits samples to 0..1 and rounds: 0.5 becomes 0.5 * 255 + 0.5 =
            // 128, and negative samples become 0.
            for (size_t i = 0; i < rgba.size(); ++i)
                bytes[i] = static_cast<unsigned char>(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        // With an unchanged sample count the texture is updated in place; a new count needs a new
        // texture, as the width is fixed when it is created.
        if (state.ownTexture && int(state.image.size.width) == count) {
            glBindTexture(GL_TEXTURE_RECTANGLE, state.ownTexture);
            glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, count, 1, GL_RGBA, useFloat ? GL_FLOAT : GL_UNSIGNED_BYTE,
                            useFloat ? static_cast<const void*>(rgba.data()) : bytes.data());
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        } else {
            if (state.ownTexture) glDeleteTextures(1, &state.ownTexture);
            state.ownTexture = NewRectangleTexture(count, 1, useFloat ? GL_RGBA32F : GL_RGBA8,
                                                   useFloat ? static_cast<const void*>(rgba.data()) : bytes.data(),
                                                   GL_RGBA, useFloat ? GL_FLOAT : GL_UNSIGNED_BYTE);
        }
        state.image = {state.ownTexture, Size{double(count), 1.0}, false};
        return true;
    }
    return false;
}

std::vector<double> IsfRenderer::inputValue(const std::string& name) const
{
    for (const InputState& state : inputs)
        if (state.input && state.input->name == name) return state.value;
    return {};
}

double IsfRenderer::inputNumber(const std::string& name) const
{
    for (const InputState& state : inputs)
        if (state.input && state.input->name == name) return state.value.empty() ? 0.0 : state.value[0];
    return 0.0;
}

// Gives the pass size in whole pixels, or nothing with the reason left in error. Fractions are cut
// off: "$WIDTH / 2" at a width of 1281 gives 640.5 and so 640.
std::optional<std::pair<int, int>> IsfRenderer::passSize(const IsfPass& pass) const
{
    std::vector<std::pair<std::string, double>> variables;
    // The variables are gathered only when there is an expression to evaluate.
    if (!pass.width.empty() || !pass.height.empty()) {
        variables = {{"WIDTH", size.width}, {"HEIGHT", size.height}};
        // Expressions see the first component of an input, so a point2D contributes its x alone.
        for (const InputState& state : inputs)
            if (state.input && !state.input->isImage() && !state.value.empty())
                variables.emplace_back(state.input->name, state.value[0]);
        // During build there are no input states yet, so the document's defaults stand in for
        // them.
        if (inputs.empty()) {
            for (const IsfInput& input : doc.inputs)
                if (!input.isImage() && !input.defaultValue.empty())
                    variables.emplace_back(input.name, input.defaultValue[0]);
        }
    }
    const auto width = pass.width.empty() ? std::optional(size.width) : evaluateIsfExpression(pass.width, variables);
    const auto height =
        pass.height.empty() ? std::optional(size.height) : evaluateIsfExpression(pass.height, variables);
    if (!width || !height) {
        error = "the size expression cannot be read";
        return std::nullopt;
    }
    // The range is checked on the doubles, before the conversion to int, since converting NaN or a
    // value too large for int is undefined.
    if (!std::isfinite(*width) || !std::isfinite(*height) || *width < 1.0 || *height < 1.0 ||
        *width > double(maxTextureSize) || *height > double(maxTextureSize)) {
        std::ostringstream text;
        text << "the size " << *width << " x " << *height << " is out of range (1 to " << maxTextureSize << ")";
        error = text.str();
        return std::nullopt;
    }
    return std::pair{int(*width), int(*height)};
}

// Must be called with the renderer's framebuffer bound and the scissor test off, because it
// attaches and clears the new textures. It leaves the second one attached, so the caller has to
// attach its destination afterwards.
bool IsfRenderer::prepareTarget(Target& target, int width, int height)
{
    // Keeping the textures while the size is unchanged is what carries persistent contents from
    // frame to frame; a changed size starts again from transparent black.
    if (target.textures[0] && target.width == width && target.height == height) return true;
    glDeleteTextures(2, target.textures);
    const bool floatTexture = target.floatTexture && floatTexturesAvailable;
    for (GLuint& texture : target.textures) {
        texture = NewRectangleTexture(width, height, floatTexture ? GL_RGBA32F : GL_RGBA8);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture, 0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    target.width = width;
    target.height = height;
    target.front = 0;
    return true;
}

// Expects the program to be in use. Pass index and size are sent for every pass; the rest is sent
// with pass 0 and stays in the program for the passes after it.
void IsfRenderer::setUniforms(int passIndex, int width, int height, double time)
{
    glUniform1i(passIndexLocation, passIndex);
    // RENDERSIZE is the size of the pass being drawn, so it can differ from the output size when
    // the pass has size expressions.
    glUniform2f(renderSizeLocation, float(width), float(height));
    if (passIndex > 0) return;
    glUniform1f(timeLocation, float(time));
    // The first frame has no predecessor and gets 0. Later ones measure from the last frame that
    // was drawn successfully: times 2.0 and then 2.5 give 0.5.
    glUniform1f(timeDeltaLocation, frameCounter == 0 ? 0.0f : float(time - lastTime));
    glUniform1i(frameIndexLocation, GLint(frameCounter));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The tm fields count years from 1900 and months from 0, hence the additions. The fourth
    // component is the second of the local day: 13:30:15 gives 48615.
    glUniform4f(dateLocation, float(local.tm_year + 1900), float(local.tm_mon + 1), float(local.tm_mday),
                float(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec));
    for (const InputState& state : inputs) {
        if (!state.input || state.input->isImage() || state.valueLocation < 0) continue;
        const auto& v = state.value;
        switch (state.input->type) {
            case IsfInputType::Event:
            case IsfInputType::Bool:
                glUniform1i(state.valueLocation, v[0] != 0.0);
                break;
            case IsfInputType::Long:
                glUniform1i(state.valueLocation, GLint(std::lround(v[0])));
                break;
            case IsfInputType::Float:
                glUniform1f(state.valueLocation, float(v[0]));
                break;
            case IsfInputType::Point2D:
                glUniform2f(state.valueLocation, float(v[0]), float(v[1]));
                break;
            case IsfInputType::Color:
                glUniform4f(state.valueLocation, float(v[0]), float(v[1]), float(v[2]), float(v[3]));
                break;
            default:
                break;
        }
    }
}

// Binds every picture on its unit, with its size and orientation. Targets bind their front texture.
void IsfRenderer::bindPictures()
{
    for (const InputState& state : inputs) {
        if (state.unit < 0) continue;
        glActiveTexture(GLenum(GL_TEXTURE0 + state.unit));
        glBindTexture(GL_TEXTURE_RECTANGLE, state.image.texture);
        glUniform2f(state.sizeLocation, float(state.image.size.width), float(state.image.size.height));
        glUniform1i(state.flipLocation, state.image.flipped);
    }
    for (const Target& target : targets) {
        glActiveTexture(GLenum(GL_TEXTURE0 + target.unit));
        glBindTexture(GL_TEXTURE_RECTANGLE, target.textures[target.front]);
        glUniform2f(target.sizeLocation, float(target.width), float(target.height));
        // Targets are drawn by GL itself, with the bottom row first, so they are never flipped.
        glUniform1i(target.flipLocation, 0);
    }
}

// Draws one frame into outputTexture, which must be a rectangle texture able to hold the render
// size. On failure it returns false with the reason in error, and neither the frame counter nor
// the last time moves on.
bool IsfRenderer::renderToTexture(GLuint outputTexture, double time)
{
    // Sizes first, so that a frame that cannot be drawn changes nothing.
    std::vector<std::pair<int, int>>& sizes = passSizes;
    sizes.clear();
    // A pass without a target draws at the render size whatever its own expressions say; the
    // others are evaluated anew, since input values may have changed since the last frame.
    for (size_t i = 0; i < doc.passes.size(); ++i) {
        const auto passDimensions = doc.passes[i].target.empty()
                                        ? std::optional(std::pair{int(size.width), int(size.height)})
                                        : passSize(doc.passes[i]);
        if (!passDimensions || passDimensions->first < 1 || passDimensions->second < 1) {
            // When passSize gave nothing it has already set the error; only the render size still
            // needs a message.
            if (passDimensions) error = "the render size is empty";
            return false;
        }
        sizes.push_back(*passDimensions);
    }

    GLint previousFramebuffer = 0, previousProgram = 0, previousActiveTexture = 0;
    // The framebuffer binding and the current program are not covered by glPushAttrib, so they are
    // saved by hand and put back at the end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActiveTexture);
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_SCISSOR_BIT);
    // Blending, the alpha test or the depth test would alter or drop the shader's output, and a
    // scissor box would also limit the clears made below.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_ALPHA_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glUseProgram(program);

    bool drawn = true;
    for (size_t i = 0; i < doc.passes.size() && drawn; ++i) {
        const IsfPass& pass = doc.passes[i];
        const auto [width, height] = sizes[i];
        Target* target = nullptr;
        if (!pass.target.empty()) {
            // The search always succeeds: build made a Target for every non-empty name in these
            // same passes.
            target =
                &*std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.name == pass.target; });
            prepareTarget(*target, width, height);
        }
        const GLuint destination = target ? target->textures[1 - target->front] : outputTexture;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, destination, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Leaves the loop instead of returning, so that the caller's GL state is still
            // restored below.
            error = "the pass framebuffer cannot be drawn into";
            drawn = false;
            break;
        }
        glViewport(0, 0, width, height);
        if (target && !target->persistent) {
            // Nothing is kept from the last frame: what the pass reads of its own target is empty too.
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE,
                                   target->textures[target->front], 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, destination, 0);
        } else if (target) {
            // The back texture still holds the frame before last: it starts from the last
            // contents, so that fragments the pass discards keep what was there.
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE,
                                   target->textures[target->front], 0);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_RECTANGLE, destination);
            // Copies from the attached front texture into the back texture, which is bound on unit
            // 0 because the pictures do not use that unit. The destination is attached again only
            // after the copy, so it is not read and written at once.
            glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 0, 0, width, height);
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, destination, 0);
        }
        setUniforms(int(i), width, height, time);
        bindPictures();
        // The quad covers the whole viewport; its corners arrive as gl_Vertex, from which
        // isf_vertShaderInit derives the position and the normalised coordinate.
        glBegin(GL_QUADS);
        glVertex2f(-1.0f, -1.0f);
        glVertex2f(1.0f, -1.0f);
        glVertex2f(1.0f, 1.0f);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
        // From here on, later passes of this frame and the next frame sample what was just drawn.
        // With front 0 the pass drew into texture 1, and front becomes 1.
        if (target) target->front = 1 - target->front;
    }

    // A file whose last pass draws into a target shows that target.
    if (drawn && !doc.passes.back().target.empty()) {
        const Target& last = *std::find_if(targets.begin(), targets.end(),
                                           [&](const Target& t) { return t.name == doc.passes.back().target; });
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, last.textures[last.front],
                               0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_RECTANGLE, outputTexture);
        // The smaller of the two sizes bounds the copy, so it neither reads outside the target nor
        // writes beyond the render size.
        glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 0, 0, std::min(last.width, int(size.width)),
                            std::min(last.height, int(size.height)));
    }
    // Detaching leaves the caller's output texture no longer tied to this framebuffer between
    // frames.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, 0, 0);

    for (GLint unit = kFirstPictureUnit; unit < kFirstPictureUnit + GLint(inputs.size() + targets.size()); ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    }
    glActiveTexture(GLenum(previousActiveTexture));
    glUseProgram(GLuint(previousProgram));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glPopAttrib();
    if (!drawn) return false;
    // Reached only by a completely drawn frame, so TIMEDELTA and FRAMEINDEX count drawn frames.
    lastTime = time;
    ++frameCounter;
    return true;
}

}  // namespace prasket
