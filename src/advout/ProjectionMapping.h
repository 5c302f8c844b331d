// ProjectionMapping: one projection mapping of the advanced output, a title, the size in
// pixels at which the output is rendered while the mapping is in use, and the four corners onto
// which the output rectangle is warped; and its `mapping` element of AdvancedOutput.xml.
//
// Mapping coordinates: x runs from -1 (left edge of the output) to +1 (right edge); y has the
// same unit, so the bottom edge is at -r and the top edge at +r with r = height / width. The
// corners are 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right; any value is accepted.
//
// A plain value: copying it is the deep copy the editor works on. No lock; the advanced output
// controller guards the mappings that the frame reads with the display lock.
#pragma once

#include <array>
#include <string>

#include <pugixml.hpp>

namespace prasket {

struct CornerPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const CornerPoint&) const = default;
};

struct MappingDimensions {
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const MappingDimensions&) const = default;
};

class ProjectionMapping {
public:
    static constexpr const char* kDefaultTitle = "New Mapping";
    static constexpr MappingDimensions kDefaultDimensions{640.0f, 480.0f};
    static constexpr unsigned kNumPoints = 4;

    // "New Mapping", 640 x 480, corners reset.
    ProjectionMapping();

    static const char* XMLName() { return "mapping"; }

    // Copies title, dimensions and corners of `other` into this mapping.
    void takeValuesFromProjectionMapping(const ProjectionMapping& other) { *this = other; }
    // The corners of the whole output for the current dimensions.
    void resetPoints();
    unsigned numPoints() const { return kNumPoints; }
    // The zero point for an index of 4 or more.
    CornerPoint pointAtIndex(unsigned index) const;
    // An index of 4 or more is ignored.
    void setPoint(CornerPoint point, unsigned index);
    // The corners keep their values.
    void setDimensions(MappingDimensions dimensions);
    MappingDimensions dimensions() const { return _dimensions; }
    void setTitle(const std::string& title) { _title = title; }
    const std::string& title() const { return _title; }

    // Reads a `mapping` element over the current values: attributes that are missing keep
    // theirs, and so do corners the element does not set. False (nothing read) for an element of
    // another name.
    bool eatXML(const pugi::xml_node& element);
    // Appends this mapping's `mapping` element to `parent`.
    pugi::xml_node spitXML(pugi::xml_node parent) const;

private:
    std::string _title = kDefaultTitle;
    MappingDimensions _dimensions = kDefaultDimensions;
    std::array<CornerPoint, kNumPoints> _points{};
};

// The decimal text of a number read from a stored file, in the C locale: its leading number, 0
// when it has none or it is not finite.
float mappingNumberFromText(const char* text);

}  // namespace prasket
