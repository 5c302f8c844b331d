/*
 * Turns the text of an ISF shader file, and of the vertex shader beside it, into a document of
 * inputs, passes, imported images and shader sources, or into an error with a line number. Control
 * runs from the file read to the parse, which isolates the leading comment, parses it as JSON and
 * lets the header reader fill the document section by section before the shader text is checked
 * and, for first-version files, renamed. The helpers return an empty optional on success and a
 * problem otherwise, and the first problem ends the parse. A separate recursive-descent reader
 * evaluates the size expressions, which the parse only stores as text. Apart from constant tables
 * nothing is shared between calls.
 */
#include "composition/IsfDocument.h"

#include "platform/CLocaleNumber.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace prasket {

namespace {

using nlohmann::json;

// A problem found while reading the header, with the text to look for to place it on a line.
struct HeaderProblem {
    std::string message;
    std::string near;  // a piece of header text the problem is about; empty for the header's line
};

int lineAtOffset(const std::string& text, size_t offset)
{
    offset = std::min(offset, text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

// The library's message without its "[json.exception...]" prefix and place.
std::string exceptionReason(const json::exception& error)
{
    std::string reason = error.what();
    if (const size_t colon = reason.rfind(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
    // The bracket is cut only while the text still begins with the library's prefix; a reason that
    // merely contains "] " further on stays whole.
    if (const size_t bracket = reason.find("] "); reason.rfind("[json.", 0) == 0 && bracket != std::string::npos)
        reason = reason.substr(bracket + 2);
    return reason;
}

// A whole number in the range of T, from any JSON number; nothing for a fraction out of range.
template <typename T>
std::optional<T> wholeNumber(const json& value)
{
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    // The range is tested on the double before the cast, because converting an out-of-range double
    // to an integer is undefined. The negated form also refuses NaN, for which both comparisons
    // are false.
    if (!(number >= double(std::numeric_limits<T>::min()) && number <= double(std::numeric_limits<T>::max())))
        return std::nullopt;
    return T(number);
}

// Names end up in shader code, so they must be plain ASCII-style words: "blur_2" passes, while
// "2blur", "my-blur" and the empty string do not. The casts to unsigned char matter because the
// ctype functions are undefined for negative char values, as in UTF-8 bytes.
bool isIdentifier(const std::string& name)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    if (name.rfind("gl_", 0) == 0) return false;  // reserved by GLSL
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The match is exact in case, so "Float" is not "float" and readInput reports it as an unknown
// TYPE.
std::optional<IsfInputType> inputType(const std::string& text)
{
    static const std::pair<const char*, IsfInputType> types[] = {
        {"event", IsfInputType::Event}, {"bool", IsfInputType::Bool},       {"long", IsfInputType::Long},
        {"float", IsfInputType::Float}, {"point2D", IsfInputType::Point2D}, {"color", IsfInputType::Color},
        {"image", IsfInputType::Image}, {"audio", IsfInputType::Audio},     {"audioFFT", IsfInputType::AudioFFT},
    };
    for (const auto& [name, type] : types)
        if (text == name) return type;
    return std::nullopt;
}

// How many numbers a value of the type holds. It fixes the length of the default, what readValue
// accepts for DEFAULT, MIN and MAX, and, when 0, that MAX is read as a sample count instead.
size_t valueArity(IsfInputType type)
{
    switch (type) {
        case IsfInputType::Point2D:
            return 2;
        case IsfInputType::Color:
            return 4;
        case IsfInputType::Image:
        case IsfInputType::Audio:
        case IsfInputType::AudioFFT:
            return 0;
        default:
            return 1;
    }
}

// A number or an array of numbers of the input's arity (booleans count as 0 and 1).
std::optional<std::vector<double>> readValue(const json& value, size_t arity)
{
    auto number = [](const json& v) -> std::optional<double> {
        if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
        if (v.is_number()) return v.get<double>();
        return std::nullopt;
    };
    std::vector<double> numbers;
    // A single number must stand bare: with arity 1 an array such as [0.5] is refused.
    if (arity == 1) {
        const auto n = number(value);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
        return numbers;
    }
    // The length must match exactly, so a color given as three numbers is a problem and is not
    // padded with an alpha.
    if (!value.is_array() || value.size() != arity) return std::nullopt;
    for (const json& element : value) {
        const auto n = number(element);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    return numbers;
}

// A member of the wrong type counts as absent, so a numeric LABEL falls back to the empty text,
// whereas a numeric NAME is reported as missing.
std::optional<std::string> stringMember(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The text of a size expression, which the files give as a string or a plain number.
// A pass's key as ISF hosts read it: the exact spelling first, else any case ("persistent" is
// common in files written by hand).
json::const_iterator findPassKey(const json& object, const char* key)
{
    // The argument must be a JSON object, since asking an iterator of another kind for its key
    // throws; readPass checks this before its first lookup.
    const auto exact = object.find(key);
    if (exact != object.end()) return exact;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& name = it.key();
        // The lengths are compared first because std::equal reads as many characters from key as
        // name has, and a longer name would run past its end.
        if (name.size() == std::strlen(key) && std::equal(name.begin(), name.end(), key, [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
            return it;
    }
    return object.end();
}

// Three outcomes: an absent key gives an empty text (no size stated), a string or number gives the
// expression, and another type gives nothing, which readPass reports. The number 640 becomes the
// text "640", so later code handles one form only.
std::optional<std::string> sizeExpression(const json& object, const char* key)
{
    const auto found = findPassKey(object, key);
    if (found == object.end()) return std::string();
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number()) {
        std::ostringstream text;
        text << found->get<double>();
        return text.str();
    }
    return std::nullopt;
}

// Fills input as it goes and may leave it half filled when it returns a problem; readHeader then
// drops it. NAME is read first so that the later messages can quote it and parseIsf can look for
// it in the header text.
std::optional<HeaderProblem> readInput(const json& entry, IsfInput& input)
{
    if (!entry.is_object()) return HeaderProblem{"an input is not an object", "\"INPUTS\""};
    const auto name = stringMember(entry, "NAME");
    if (!name) return HeaderProblem{"an input has no NAME", "\"INPUTS\""};
    const std::string near = "\"" + *name + "\"";
    if (!isIdentifier(*name))
        return HeaderProblem{"the input name \"" + *name + "\" is not a valid shader identifier", near};
    input.name = *name;
    const auto typeText = stringMember(entry, "TYPE");
    const auto type = typeText ? inputType(*typeText) : std::nullopt;
    if (!type)
        return HeaderProblem{"the input \"" + *name + "\" has " +
                                 (typeText ? "an unknown TYPE \"" + *typeText + "\"" : std::string("no TYPE")),
                             near};
    input.type = *type;
    input.label = stringMember(entry, "LABEL").value_or(std::string());
    const size_t arity = valueArity(input.type);
    // The default always has as many numbers as the type needs, even without a DEFAULT key: zeros,
    // or opaque black for a color. MIN and MAX have no such fallback here, and stay as the input
    // was constructed when their keys are absent.
    input.defaultValue.assign(arity, 0.0);
    if (input.type == IsfInputType::Color) input.defaultValue = {0, 0, 0, 1};
    for (const auto& [key, target] : {std::pair{"DEFAULT", &input.defaultValue}, std::pair{"MIN", &input.minValue},
                                      std::pair{"MAX", &input.maxValue}}) {
        const auto found = entry.find(key);
        // Image, audio and audioFFT inputs have no numeric value, so all three keys are passed
        // over; their MAX is handled at the end of the method.
        if (found == entry.end() || arity == 0) continue;
        const auto value = readValue(*found, arity);
        if (!value)
            return HeaderProblem{std::string("the ") + key + " of the input \"" + *name + "\" is not a " +
                                     (arity == 1 ? "number" : std::to_string(arity) + "-number array"),
                                 near};
        *target = *value;
    }
    // VALUES counts only for a long input; on another type the key is ignored, even when
    // malformed.
    if (const auto values = entry.find("VALUES"); values != entry.end() && input.type == IsfInputType::Long) {
        if (!values->is_array())
            return HeaderProblem{"the VALUES of the input \"" + *name + "\" is not an array", near};
        for (const json& value : *values) {
            const auto number = wholeNumber<int>(value);
            if (!number) return HeaderProblem{"the VALUES of the input \"" + *name + "\" are not whole numbers", near};
            input.values.push_back(*number);
        }
    }
    if (const auto labels = entry.find("LABELS"); labels != entry.end() && labels->is_array()) {
        for (const json& label : *labels)
            if (label.is_string()) input.labels.push_back(label.get<std::string>());
    }
    // Only types without a value come here. A MAX of 256 gives 256 samples, while a negative
    // number, a text or a number beyond int gives 0.
    if (const auto samples = entry.find("MAX"); samples != entry.end() && arity == 0)
        input.maxSamples = std::max(0, wholeNumber<int>(*samples).value_or(0));
    return std::nullopt;
}

// Also used by upgradePersistentBuffers to read a buffer's settings, so its key and type rules
// hold for both. An absent TARGET leaves the target empty, but a TARGET that is present must be an
// identifier, which rules out the empty string.
std::optional<HeaderProblem> readPass(const json& entry, IsfPass& pass)
{
    if (!entry.is_object()) return HeaderProblem{"a pass is not an object", "\"PASSES\""};
    if (const auto target = findPassKey(entry, "TARGET"); target != entry.end()) {
        if (!target->is_string() || !isIdentifier(target->get<std::string>()))
            return HeaderProblem{"a pass TARGET is not a valid shader identifier", "\"TARGET\""};
        pass.target = target->get<std::string>();
    }
    // An absent key is false and a number is true unless it is 0, so 1 works like true. Another
    // type, such as the text "true", counts as false and is no error.
    auto flag = [&entry](const char* key) {
        const auto found = findPassKey(entry, key);
        if (found == entry.end()) return false;
        if (found->is_boolean()) return found->get<bool>();
        if (found->is_number()) return found->get<double>() != 0.0;
        return false;
    };
    pass.persistent = flag("PERSISTENT");
    pass.floatTarget = flag("FLOAT");
    // The expressions are checked for type only; one with a syntax error passes here and gives no
    // value when evaluateIsfExpression reads it.
    const auto width = sizeExpression(entry, "WIDTH");
    const auto height = sizeExpression(entry, "HEIGHT");
    if (!width || !height)
        return HeaderProblem{"a pass WIDTH or HEIGHT is neither a number nor an expression", "\"PASSES\""};
    pass.width = *width;
    pass.height = *height;
    return std::nullopt;
}

// The persistent-buffer list of the first version: names alone, or names with their sizes and
// float flag; each marks the pass that draws into it, or adds a pass when none does.
std::optional<HeaderProblem> upgradePersistentBuffers(const json& buffers, std::vector<IsfPass>& passes)
{
    // Needs the passes already read, as it looks the buffer up by its target name. Settings is
    // null for the forms that list bare names.
    auto mark = [&passes](const std::string& name, const json* settings) -> std::optional<HeaderProblem> {
        if (!isIdentifier(name))
            return HeaderProblem{"a persistent buffer name is not a valid shader identifier", name};
        auto pass = std::find_if(passes.begin(), passes.end(), [&](const IsfPass& p) { return p.target == name; });
        if (pass == passes.end()) return std::nullopt;  // a buffer nobody draws into stays empty: no pass for it
        pass->persistent = true;
        if (settings && settings->is_object()) {
            // The settings go through readPass into a scratch pass, then only fill gaps: a width
            // of "$WIDTH/2" on the drawing pass wins over the buffer's own width. The float flag
            // is a union, so either side can turn it on.
            IsfPass sized;
            if (auto problem = readPass(*settings, sized)) return problem;
            if (pass->width.empty()) pass->width = sized.width;
            if (pass->height.empty()) pass->height = sized.height;
            pass->floatTarget = pass->floatTarget || sized.floatTarget;
        }
        return std::nullopt;
    };
    if (buffers.is_array()) {
        for (const json& name : buffers) {
            if (!name.is_string())
                return HeaderProblem{"PERSISTENT_BUFFERS holds something other than names", "PERSISTENT_BUFFERS"};
            if (auto problem = mark(name.get<std::string>(), nullptr)) return problem;
        }
        return std::nullopt;
    }
    if (buffers.is_object()) {
        // In the object form the member names are the buffer names and the member values their
        // settings.
        for (const auto& [name, settings] : buffers.items())
            if (auto problem = mark(name, &settings)) return problem;
        return std::nullopt;
    }
    if (buffers.is_string()) return mark(buffers.get<std::string>(), nullptr);
    return HeaderProblem{"PERSISTENT_BUFFERS is neither a list nor an object", "PERSISTENT_BUFFERS"};
}

// Accepts two layouts: an object whose keys are the image names, or a list whose entries carry a
// NAME. Both end in add, so the same checks apply, and PATH is stored as written without being
// opened.
std::optional<HeaderProblem> readImported(const json& imported, std::vector<IsfImportedImage>& images)
{
    auto add = [&images](const std::string& name, const json& entry) -> std::optional<HeaderProblem> {
        const auto path = entry.is_object() ? stringMember(entry, "PATH") : std::nullopt;
        if (!isIdentifier(name) || !path)
            return HeaderProblem{"an IMPORTED image needs a valid NAME and a PATH", "\"IMPORTED\""};
        images.push_back({name, *path});
        return std::nullopt;
    };
    if (imported.is_object()) {
        for (const auto& [name, entry] : imported.items())
            if (auto problem = add(name, entry)) return problem;
        return std::nullopt;
    }
    if (imported.is_array()) {
        for (const json& entry : imported) {
            const auto name = entry.is_object() ? stringMember(entry, "NAME") : std::nullopt;
            // A list entry without a NAME is passed on with an empty name, which isIdentifier
            // refuses, so the one message in add covers this case too.
            if (auto problem = add(name.value_or(std::string()), entry)) return problem;
        }
        return std::nullopt;
    }
    return HeaderProblem{"IMPORTED is neither a list nor an object", "\"IMPORTED\""};
}

// Decides from the inputs alone, so it must run after they are read. Transition is tested first: a
// file with startImage, endImage, progress and also inputImage is a transition and not a filter.
IsfKind inferKind(const IsfDocument& document)
{
    // Both the name and the type have to fit: an image input called "progress" does not make a
    // transition, nor does a float called "inputImage" make a filter.
    auto has = [&document](const char* name, bool image) {
        const IsfInput* input = document.input(name);
        return input && (input->type == IsfInputType::Image) == image;
    };
    if (has("startImage", true) && has("endImage", true) && has("progress", false)) return IsfKind::Transition;
    if (has("inputImage", true)) return IsfKind::Filter;
    return IsfKind::Generator;
}

// The order of the sections matters: targets are compared with the inputs, the persistent-buffer
// list marks passes, and the kind is inferred from the inputs. On a problem the document is left
// partly filled and the caller discards it.
std::optional<HeaderProblem> readHeader(const json& header, IsfDocument& document)
{
    if (!header.is_object()) return HeaderProblem{"the header is not a JSON object", ""};
    document.isfVersion = stringMember(header, "ISFVSN").value_or(std::string());
    document.description = stringMember(header, "DESCRIPTION").value_or(std::string());
    document.credit = stringMember(header, "CREDIT").value_or(std::string());
    if (const auto categories = header.find("CATEGORIES"); categories != header.end() && categories->is_array()) {
        for (const json& category : *categories)
            if (category.is_string()) document.categories.push_back(category.get<std::string>());
    }
    if (const auto inputs = header.find("INPUTS"); inputs != header.end()) {
        if (!inputs->is_array()) return HeaderProblem{"INPUTS is not a list", "\"INPUTS\""};
        // Input names must be unique, because IsfDocument::input finds an input by name and would
        // never reach a second one of the same name.
        std::set<std::string> names;
        for (const json& entry : *inputs) {
            IsfInput input;
            if (auto problem = readInput(entry, input)) return problem;
            if (!names.insert(input.name).second)
                return HeaderProblem{"the input name \"" + input.name + "\" is used twice", "\"" + input.name + "\""};
            document.inputs.push_back(std::move(input));
        }
    }
    if (const auto passes = header.find("PASSES"); passes != header.end()) {
        if (!passes->is_array()) return HeaderProblem{"PASSES is not a list", "\"PASSES\""};
        for (const json& entry : *passes) {
            IsfPass pass;
            if (auto problem = readPass(entry, pass)) return problem;
            document.passes.push_back(std::move(pass));
        }
    }
    // Without PASSES, or with an empty list, the document gets one default pass with no target, so
    // later code can count on at least one.
    if (document.passes.empty()) document.passes.emplace_back();
    for (const IsfPass& pass : document.passes) {
        // A target and an input of the same name would clash, since both are names for the shader
        // to use. Passes without a target are exempt.
        if (!pass.target.empty() && document.input(pass.target))
            return HeaderProblem{"the pass target \"" + pass.target + "\" has the name of an input",
                                 "\"" + pass.target + "\""};
    }
    if (const auto imported = header.find("IMPORTED"); imported != header.end()) {
        if (auto problem = readImported(*imported, document.imported)) return problem;
    }
    if (document.isfVersion.empty()) {
        // Without a version key a file is read as of the current version, unless it shows what
        // only the first version had: its persistent-buffer list here, its shader names later.
        document.isfVersion = "2.0";
        // The list is looked at only when no version text was found; in a file that states its
        // version it is ignored.
        if (const auto buffers = header.find("PERSISTENT_BUFFERS"); buffers != header.end()) {
            document.upgradedFromVersion1 = true;
            if (auto problem = upgradePersistentBuffers(*buffers, document.passes)) return problem;
        }
    }
    document.kind = inferKind(document);
    return std::nullopt;
}

bool isIdentifierCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Returns the text's size when only spaces remain, so callers must compare the result with the
// size before they read a character there.
size_t skipSpaces(const std::string& text, size_t position)
{
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
        ++position;
    return position;
}

// The first version's shader names and their current ones.
constexpr const char* kFirstVersionNames[] = {"vv_FragNormCoord", "vv_vertShaderInit"};
// Paired by index with the first-version names, so both arrays must keep the same length and
// order.
constexpr const char* kCurrentNames[] = {"isf_FragNormCoord", "isf_vertShaderInit"};

// Replaces whole words only, so "my_vv_FragNormCoord" stays. After each replacement the search
// resumes behind the new name: a 16-character name at offset 10 becomes 17 characters and the
// search goes on at 27.
std::string upgradeShaderText(std::string text)
{
    for (size_t i = 0; i < std::size(kFirstVersionNames); ++i) {
        const char* old = kFirstVersionNames[i];
        const char* current = kCurrentNames[i];
        const std::string oldName = old;
        for (size_t at = findIsfWord(text, oldName); at != std::string::npos;
             at = findIsfWord(text, oldName, at + std::string_view(current).size()))
            text.replace(at, oldName.size(), current);
    }
    return text;
}

// An empty text contains no such name, so parseIsf can pass the vertex text without checking
// whether there is one.
bool usesFirstVersionNames(const std::string& text)
{
    for (const char* name : kFirstVersionNames)
        if (findIsfWord(text, name) != std::string::npos) return true;
    return false;
}

// Whether the text defines main: "void", space, "main", optional space, "(".
bool hasMain(const std::string& text)
{
    // Each "main" standing as a word is tried until one fits, so an earlier mention without "void"
    // before it does not end the search.
    for (size_t at = findIsfWord(text, "main"); at != std::string::npos; at = findIsfWord(text, "main", at + 4)) {
        size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1])))
            --before;
        // At least one space must separate the words, and "void" must itself be a whole word. In
        // "void main(" main is at 5 and before stops at 4, the start of the text, which fits; in
        // "avoid main(" the characters match but the "a" before them rules it out.
        const bool afterVoid = before < at && before >= 4 && text.compare(before - 4, 4, "void") == 0 &&
                               (before == 4 || !isIdentifierCharacter(text[before - 5]));
        const size_t open = skipSpaces(text, at + 4);
        if (afterVoid && open < text.size() && text[open] == '(') return true;
    }
    return false;
}

// Binary mode keeps the bytes as they are. An empty file gives an empty text and not a failure, so
// parseIsf then reports the absent header and not an unreadable file.
std::optional<std::string> readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return text.str();
}

// A small recursive-descent reader of the size expressions.
class ExpressionReader {
public:
    // Keeps references to both arguments, so they must outlive the reader. A reader serves one
    // read, as the position is not reset.
    ExpressionReader(const std::string& text, const std::vector<std::pair<std::string, double>>& variables)
        : text(text), variables(variables)
    {
    }

    std::optional<double> read()
    {
        const auto value = sum();
        skipSpace();
        // The whole text has to be used up: "2 3" stops after the 2 and is refused. An empty
        // expression fails too, since primary finds nothing to read.
        if (!value || position != text.size()) return std::nullopt;
        return value;
    }

private:
    void skipSpace()
    {
        while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
            ++position;
    }
    // Moves past the character only on a match; on a mismatch just the spaces are skipped, so the
    // caller can try another character.
    bool take(char c)
    {
        skipSpace();
        if (position < text.size() && text[position] == c) {
            ++position;
            return true;
        }
        return false;
    }
    // Does not skip spaces and may return an empty text, which the callers have to handle.
    std::string name()
    {
        const size_t start = position;
        while (position < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[position])) || text[position] == '_'))
            ++position;
        return text.substr(start, position - start);
    }
    // The loop groups from the left: "10-4-3" gives 3, not 9. Operands come from product, so
    // "2+3*4" is 14. An operand that fails empties value, which ends the loop and passes the
    // failure up.
    std::optional<double> sum()
    {
        auto value = product();
        while (value) {
            if (take('+')) {
                const auto right = product();
                value = right ? std::optional(*value + *right) : std::nullopt;
            } else if (take('-')) {
                const auto right = product();
                value = right ? std::optional(*value - *right) : std::nullopt;
            } else {
                break;
            }
        }
        return value;
    }
    std::optional<double> product()
    {
        auto value = unary();
        while (value) {
            if (take('*')) {
                const auto right = unary();
                value = right ? std::optional(*value * *right) : std::nullopt;
            } else if (take('/')) {
                const auto right = unary();
                // Grouped from the left, so "8/4/2" is 1. A zero divisor is not refused here: with
                // IEEE doubles the result is an infinity or NaN, which comes back as a value.
                value = right ? std::optional(*value / *right) : std::nullopt;
            } else {
                break;
            }
        }
        return value;
    }
    std::optional<double> unary()
    {
        // Parentheses, function arguments and repeated signs all recurse through here, so this one
        // counter bounds the stack: a number inside 63 parentheses is read, inside 64 it is not.
        // The early return leaves the counter raised, which does not matter because the failure
        // ends the whole read.
        if (++depth > 64) return std::nullopt;  // a pathological nesting is refused, not recursed into
        std::optional<double> value;
        // A sign belongs to the operand after it, so "2--3" is read as 2 minus -3 and gives 5.
        if (take('-')) {
            value = unary();
            if (value) value = -*value;
        } else if (take('+')) {
            value = unary();
        } else {
            value = primary();
        }
        --depth;
        return value;
    }
    std::optional<double> primary()
    {
        skipSpace();
        if (take('(')) {
            const auto value = sum();
            return value && take(')') ? value : std::nullopt;
        }
        if (position >= text.size()) return std::nullopt;
        // The name must follow the dollar sign directly and match a variable exactly, including
        // case. An unknown variable fails the expression instead of counting as 0.
        if (text[position] == '$') {
            ++position;
            const std::string variable = name();
            for (const auto& [known, value] : variables)
                if (known == variable) return value;
            return std::nullopt;
        }
        if (std::isdigit(static_cast<unsigned char>(text[position])) || text[position] == '.') {
            // The conversion reads from the middle of the text and reports through end where the
            // number stops; position moves by that length so that reading continues right behind
            // it.
            const char* start = text.c_str() + position;
            char* end = nullptr;
            const double value = platform::strtodC(start, &end);
            if (end == start) return std::nullopt;
            position += size_t(end - start);
            return value;
        }
        const std::string function = name();
        // A word is valid only as a function call, so "WIDTH" without its dollar sign is refused.
        if (function.empty() || !take('(')) return std::nullopt;
        std::vector<double> arguments;
        // An empty argument list gets through the syntax here, but call knows no function without
        // arguments and refuses it.
        if (!take(')')) {
            do {
                const auto argument = sum();
                if (!argument) return std::nullopt;
                arguments.push_back(*argument);
            } while (take(','));
            if (!take(')')) return std::nullopt;
        }
        return call(function, arguments);
    }
    // Picks by argument count and then by name, so "floor(1,2)" and an unknown name both give
    // nothing. Names are case-sensitive.
    static std::optional<double> call(const std::string& function, const std::vector<double>& a)
    {
        if (a.size() == 1) {
            if (function == "floor") return std::floor(a[0]);
            if (function == "ceil") return std::ceil(a[0]);
            if (function == "round") return std::round(a[0]);
            if (function == "abs") return std::fabs(a[0]);
            if (function == "sqrt") return std::sqrt(a[0]);
        }
        if (a.size() == 2) {
            if (function == "max") return std::max(a[0], a[1]);
            if (function == "min") return std::min(a[0], a[1]);
            if (function == "pow") return std::pow(a[0], a[1]);
        }
        return std::nullopt;
    }

    const std::string& text;
    const std::vector<std::pair<std::string, double>>& variables;
    size_t position = 0;
    int depth = 0;
};

}  // namespace

// Finds word only where no identifier character touches it. In "domain main" the match at 2 is
// rejected because of the "o" before it, and the search goes on to the one at 7. Returns npos for
// an empty word or when nothing fits.
size_t findIsfWord(const std::string& text, const std::string& word, size_t from)
{
    if (word.empty()) return std::string::npos;
    for (size_t at = text.find(word, from); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isIdentifierCharacter(text[at - 1]);
        const size_t end = at + word.size();
        const bool endsWord = end >= text.size() || !isIdentifierCharacter(text[end]);
        if (startsWord && endsWord) return at;
    }
    return std::string::npos;
}

// The pointer refers into the inputs vector, so it is invalid once inputs are added or the
// document goes away. Null means there is no input of that name.
const IsfInput* IsfDocument::input(const std::string& name) const
{
    const auto found = std::find_if(inputs.begin(), inputs.end(), [&](const IsfInput& i) { return i.name == name; });
    return found == inputs.end() ? nullptr : &*found;
}

// A line of 0 means the error has no place in the fragment file, and the message then stands
// alone.
std::string IsfError::text() const
{
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

// Works on text alone and opens no file. An empty vertexText means there is no vertex shader. The
// result holds either the error or, at the very end, the document; a half-read document is never
// handed out.
IsfReadResult parseIsf(const std::string& fragmentText, const std::string& vertexText)
{
    IsfReadResult result;
    const size_t open = fragmentText.find_first_not_of(" \t\r\n");
    if (open == std::string::npos || fragmentText.compare(open, 2, "/*") != 0) {
        result.error = {"the file does not start with a JSON header comment", 1};
        return result;
    }
    const size_t close = fragmentText.find("*/", open + 2);
    if (close == std::string::npos) {
        result.error = {"the header comment is never closed", lineAtOffset(fragmentText, open)};
        return result;
    }
    const size_t headerStart = open + 2;
    const std::string headerText = fragmentText.substr(headerStart, close - headerStart);

    json header;
    try {
        header = json::parse(headerText);
    } catch (const json::parse_error& error) {
        // byte is 1-based and points at the character the reader stopped on.
        const size_t at = headerStart + (error.byte > 0 ? error.byte - 1 : 0);
        result.error = {"the JSON header is damaged (" + exceptionReason(error) + ")", lineAtOffset(fragmentText, at)};
        return result;
    } catch (const json::exception& error) {
        // A number too large for any type, and the like: the reader names no place.
        result.error = {"the JSON header is damaged (" + exceptionReason(error) + ")",
                        lineAtOffset(fragmentText, open)};
        return result;
    }

    IsfDocument document;
    // Taken from the JSON itself, because readHeader fills in "2.0" when the version is absent and
    // the document can no longer tell the two cases apart.
    const bool versioned = header.is_object() && header.contains("ISFVSN");
    if (auto problem = readHeader(header, document)) {
        // The place is the first occurrence of the near text in the header, shifted by headerStart
        // to an offset in the file. When it is empty or not found, for instance because the header
        // spells it differently, the line where the comment opens is used.
        const size_t near = problem->near.empty() ? std::string::npos : headerText.find(problem->near);
        result.error = {problem->message,
                        lineAtOffset(fragmentText, near == std::string::npos ? open : headerStart + near)};
        return result;
    }

    // The header becomes blank lines, so that shader lines keep their numbers.
    std::string body = fragmentText;
    for (size_t i = open; i < close + 2; ++i)
        if (body[i] != '\n') body[i] = ' ';
    if (!hasMain(body)) {
        result.error = {"the fragment shader has no main function", lineAtOffset(fragmentText, fragmentText.size())};
        return result;
    }
    if (!vertexText.empty() && !hasMain(vertexText)) {
        result.error = {"the vertex shader has no main function", 0};
        return result;
    }
    // The names are looked for only when the header has no version key. Finding one in either
    // shader is enough.
    if (!versioned && (usesFirstVersionNames(body) || usesFirstVersionNames(vertexText)))
        document.upgradedFromVersion1 = true;
    // Both shaders are renamed together, even if just one showed an old name, so that a name they
    // share stays the same on both sides.
    document.fragmentSource = document.upgradedFromVersion1 ? upgradeShaderText(body) : body;
    document.vertexSource = document.upgradedFromVersion1 ? upgradeShaderText(vertexText) : vertexText;
    result.document = std::move(document);
    return result;
}

IsfReadResult readIsfFile(const std::string& path)
{
    const auto fragment = readText(path);
    if (!fragment) {
        IsfReadResult result;
        result.error = {"the file cannot be read", 0};
        return result;
    }
    std::string vertexPath = path;
    // A dot counts as the extension only if no slash follows it: "/a/scene.fs" becomes
    // "/a/scene.vs", while "/a.b/scene" keeps its folder name and becomes "/a.b/scene.vs".
    if (const size_t dot = vertexPath.find_last_of('.');
        dot != std::string::npos && vertexPath.find('/', dot) == std::string::npos)
        vertexPath.erase(dot);
    vertexPath += ".vs";
    // The vertex file is optional: when it is absent or unreadable the empty text stands for none,
    // and no error is raised.
    return parseIsf(*fragment, readText(vertexPath).value_or(std::string()));
}

// Variables are listed without the dollar sign, so {"WIDTH", 1920} makes "$WIDTH/2" give 960. The
// result is empty for an expression that cannot be read in full, and it is neither rounded nor
// limited to sizes a texture could have.
std::optional<double> evaluateIsfExpression(const std::string& expression,
                                            const std::vector<std::pair<std::string, double>>& variables)
{
    return ExpressionReader(expression, variables).read();
}

}  // namespace prasket
