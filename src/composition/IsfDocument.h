// A composition file as the runtime reads it: the ISF 2.0 header (the JSON in the comment that
// opens the fragment shader) turned into typed inputs, passes and imported images, with the
// shader text that follows it. Files written for ISF 1.0 are brought to the 2.0 form while they
// are read: their persistent-buffer list becomes persistent passes and the old vv_ names of the
// shader text become the isf_ names.
//
// Reading is pure (no GL, no file access beyond readIsfFile), so it can run on any thread; a
// damaged file yields an error with the line of the file it was found on, never an exception.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace prasket {

enum class IsfInputType { Event, Bool, Long, Float, Point2D, Color, Image, Audio, AudioFFT };

// What a composition is used as: it takes no picture (a generator, played as media), takes
// inputImage (a filter, an effect) or takes startImage, endImage and progress (a transition).
enum class IsfKind { Generator, Filter, Transition };

struct IsfInput {
    std::string name;
    IsfInputType type = IsfInputType::Float;
    std::string label;
    // Numbers of the value: 1 for event, bool, long and float, 2 for point2D, 4 for color, none
    // for the images. An input without DEFAULT gets the type's neutral value.
    std::vector<double> defaultValue;
    std::vector<double> minValue;  // empty when not given
    std::vector<double> maxValue;  // empty when not given
    // long inputs: the allowed values and their labels (both empty when not given).
    std::vector<long> values;
    std::vector<std::string> labels;
    // audio and audioFFT inputs: the wanted number of samples (0 when not given).
    int maxSamples = 0;

    bool isImage() const
    {
        return type == IsfInputType::Image || type == IsfInputType::Audio || type == IsfInputType::AudioFFT;
    }
};

struct IsfPass {
    std::string target;  // empty for a pass that draws straight into the output
    bool persistent = false;
    bool floatTarget = false;
    // Size expressions ($WIDTH, $HEIGHT, the values of inputs, arithmetic); empty means the
    // render size.
    std::string width;
    std::string height;
};

struct IsfImportedImage {
    std::string name;
    std::string path;  // as written in the file, relative to the file's folder
};

struct IsfDocument {
    std::string isfVersion;  // "2.0" after an upgrade
    std::string description;
    std::string credit;
    std::vector<std::string> categories;
    std::vector<IsfInput> inputs;
    std::vector<IsfPass> passes;  // at least one
    std::vector<IsfImportedImage> imported;
    IsfKind kind = IsfKind::Generator;
    bool upgradedFromVersion1 = false;
    // The whole fragment shader text with the header comment blanked out (line breaks kept, so
    // that a line of the shader has its line number in the file).
    std::string fragmentSource;
    // The vertex shader text of the companion .vs file; empty when there is none.
    std::string vertexSource;

    const IsfInput* input(const std::string& name) const;
};

struct IsfError {
    std::string message;
    int line = 0;  // line of the file, 1-based; 0 when no line applies
    // "line N: message", or the message alone.
    std::string text() const;
};

struct IsfReadResult {
    std::optional<IsfDocument> document;
    IsfError error;  // set when there is no document
};

// Reads a fragment shader text (and the text of its vertex shader, empty when there is none).
IsfReadResult parseIsf(const std::string& fragmentText, const std::string& vertexText = {});
// Reads "<name>.fs" and, when it exists, "<name>.vs" beside it.
IsfReadResult readIsfFile(const std::string& path);

// The position of the first whole identifier `word` in the text at or after `from`; npos when
// there is none. Shader texts are searched with it rather than with std::regex, whose recursion
// grows with the text and could overflow the stack on a hostile file.
size_t findIsfWord(const std::string& text, const std::string& word, size_t from = 0);

// Evaluates a pass size expression with the variables given ($WIDTH, $HEIGHT and the numeric
// inputs, each named without its $). Nothing when the text cannot be read or names an unknown
// variable.
std::optional<double> evaluateIsfExpression(const std::string& expression,
                                            const std::vector<std::pair<std::string, double>>& variables);

}  // namespace prasket
