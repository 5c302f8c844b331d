/*
 * Holds a mapping's title, size and four corners, and carries them to and from XML. Reading and
 * writing use the same element and attribute names, and numbers are written so that they read back
 * exactly, so a saved mapping loads unchanged. Size and corners are independent once set: only
 * resetPoints derives the corners from the size.
 */
#include "advout/ProjectionMapping.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/CLocaleNumber.h"

namespace prasket {

namespace {

// The shortest text that reads back as the same single-precision number ("640", "-0.75").
std::string textOfFloat(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the string is bounded by the returned end pointer.
    return std::string(text, result.ptr);
}

}  // namespace

float mappingNumberFromText(const char* text)
{
    if (text == nullptr) return 0.0f;
    const double value = platform::strtodC(text);
    // Checked after narrowing, because a value such as 1e39 is finite as a double but not as a
    // float.
    const float single = float(value);
    return std::isfinite(single) ? single : 0.0f;
}

ProjectionMapping::ProjectionMapping()
{
    resetPoints();
}

void ProjectionMapping::resetPoints()
{
    // At 640 x 480 r is 0.75, which puts the corners exactly on the output's edges. A zero width
    // gives r = 0 and a flat quad instead of a division by zero.
    const float r = _dimensions.width != 0.0f ? _dimensions.height / _dimensions.width : 0.0f;
    _points = {CornerPoint{-1.0f, -r}, CornerPoint{-1.0f, r}, CornerPoint{1.0f, r}, CornerPoint{1.0f, -r}};
}

CornerPoint ProjectionMapping::pointAtIndex(unsigned index) const
{
    return index < kNumPoints ? _points[index] : CornerPoint{};
}

void ProjectionMapping::setPoint(CornerPoint point, unsigned index)
{
    if (index < kNumPoints) _points[index] = point;
}

// The corners stay as they are, so after a change of aspect ratio they no longer meet the output's
// edges until resetPoints is called.
void ProjectionMapping::setDimensions(MappingDimensions dimensions)
{
    if (dimensions != _dimensions) _dimensions = dimensions;
}

// Overwrites only what the element contains: missing attributes and points keep their present
// values, and of two points with one index the later wins. An element of another name returns
// false with nothing changed. Sizes are taken as read, without limits.
bool ProjectionMapping::eatXML(const pugi::xml_node& element)
{
    if (std::strcmp(element.name(), XMLName()) != 0) return false;
    for (const pugi::xml_attribute attribute : element.attributes()) {
        const std::string name = attribute.name();
        if (name == "title")
            _title = attribute.value();
        else if (name == "width")
            _dimensions.width = mappingNumberFromText(attribute.value());
        else if (name == "height")
            _dimensions.height = mappingNumberFromText(attribute.value());
    }
    for (const pugi::xml_node quad : element.children("quadmapping"))
        for (const pugi::xml_node point : quad.children("point")) {
            const pugi::xml_attribute index = point.attribute("index"), x = point.attribute("x"),
                                      y = point.attribute("y");
            if (!index || !x || !y) continue;
            // The integer value of the index: "-1" and "7" set no corner, "junk" sets corner 0.
            const double position = platform::strtodC(index.value());
            // Written as a negated range so that NaN is skipped too. The fraction is dropped
            // later, so "3.9" sets corner 3.
            if (!(position >= 0.0 && position < double(kNumPoints))) continue;
            setPoint({mappingNumberFromText(x.value()), mappingNumberFromText(y.value())}, unsigned(position));
        }
    return true;
}

pugi::xml_node ProjectionMapping::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child(XMLName());
    // pugixml copies the text on assignment, so the temporary strings below may end with their
    // statements.
    element.append_attribute("title") = _title.c_str();
    element.append_attribute("width") = textOfFloat(_dimensions.width).c_str();
    element.append_attribute("height") = textOfFloat(_dimensions.height).c_str();
    pugi::xml_node quad = element.append_child("quadmapping");
    for (unsigned index = 0; index < kNumPoints; ++index) {
        pugi::xml_node point = quad.append_child("point");
        point.append_attribute("index") = index;
        point.append_attribute("x") = textOfFloat(_points[index].x).c_str();
        point.append_attribute("y") = textOfFloat(_points[index].y).c_str();
    }
    return element;
}

}  // namespace prasket
