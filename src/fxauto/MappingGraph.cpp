#include "fxauto/MappingGraph.h"

#include <algorithm>
#include <cmath>

#include "fxauto/DecimalText.h"

namespace prasket {

void initMappingGraphData(MappingGraphData* curve)
{
    if (!curve) return;
    *curve = MappingGraphData{};
    for (uint32_t i = 1; i < MappingGraphData::kMaxPoints; ++i)
        curve->_mappingPoints[i] = MappingPoint{};
}

void copyMappingGraphData(MappingGraphData* destination, const MappingGraphData* source)
{
    if (destination && source) *destination = *source;
}

void releaseMappingGraphData(MappingGraphData*) {}

namespace {

bool equalVectors(MappingVector a, MappingVector b)
{
    return a.x == b.x && a.y == b.y;
}

MappingVector lerp(MappingVector a, MappingVector b, float t)
{
    return {a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t};
}

// de Casteljau's construction of the cubic Bezier P0, C0, C1, P3 at t.
MappingVector bezier(float t, MappingVector p0, MappingVector p3, MappingVector c0, MappingVector c1)
{
    const MappingVector a = lerp(p0, c0, t), b = lerp(c0, c1, t), c = lerp(c1, p3, t);
    const MappingVector d = lerp(a, b, t), e = lerp(b, c, t);
    return lerp(d, e, t);
}

uint32_t validPoints(const MappingGraphData* curve)
{
    // A record read from elsewhere may hold any count; only 1..16 points are ever used.
    return std::clamp<uint32_t>(curve->_numPoints, 1, MappingGraphData::kMaxPoints);
}

}  // namespace

bool isEqualMappingGraphData(const MappingGraphData* a, const MappingGraphData* b)
{
    if (!a || !b) return true;
    if (a->_numPoints != b->_numPoints) return false;
    const uint32_t count = std::min(a->_numPoints, MappingGraphData::kMaxPoints);
    for (uint32_t i = 0; i < count; ++i) {
        const MappingPoint& p = a->_mappingPoints[i];
        const MappingPoint& q = b->_mappingPoints[i];
        if (!equalVectors(p._point, q._point) || !equalVectors(p._inVector, q._inVector) ||
            !equalVectors(p._outVector, q._outVector))
            return false;
    }
    return true;
}

void setMappingGraphPoints(MappingGraphData* curve, const MappingVector* points, uint32_t count)
{
    if (!curve) return;
    initMappingGraphData(curve);
    count = std::min(count, MappingGraphData::kMaxPoints);
    for (uint32_t i = 0; i < count; ++i)
        curve->_mappingPoints[i]._point = points[i];
    if (count > 0) curve->_numPoints = count;
}

namespace MappingGraphV2 {

MappingVector inMappingPoint(const MappingPoint* point)
{
    return {point->_point.x + point->_inVector.x, point->_point.y + point->_inVector.y};
}

MappingVector outMappingPoint(const MappingPoint* point)
{
    return {point->_point.x + point->_outVector.x, point->_point.y + point->_outVector.y};
}

float closestYToX(float x, MappingVector startPoint, MappingVector endPoint, MappingVector controlPoint0,
                  MappingVector controlPoint1)
{
    float lo = 0.0f, hi = 1.0f, t = 0.5f;
    for (int step = 0; step < 16; ++step) {
        if (bezier(t, startPoint, endPoint, controlPoint0, controlPoint1).x < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2.0f;
    }
    return bezier(t, startPoint, endPoint, controlPoint0, controlPoint1).y;
}

float mapForValue(float x, const MappingGraphData* curve)
{
    if (!curve) return 0.5f;
    const uint32_t count = validPoints(curve);
    const MappingPoint* points = curve->_mappingPoints;
    float value;
    if (x < points[0]._point.x) {
        value = points[0]._point.y;
    } else if (x >= points[count - 1]._point.x) {
        value = points[count - 1]._point.y;
    } else {
        uint32_t segment = 0;
        while (segment + 1 < count && !(points[segment]._point.x <= x && x <= points[segment + 1]._point.x))
            ++segment;
        if (segment + 1 >= count) return 0.5f;  // only unordered points get here
        const MappingPoint& start = points[segment];
        const MappingPoint& end = points[segment + 1];
        if (!(end._point.x > start._point.x))
            value = start._point.y;  // a vertical step answers its lower point
        else if (x == end._point.x)
            value = end._point.y;
        else
            value = closestYToX(x, start._point, end._point, outMappingPoint(&start), inMappingPoint(&end));
    }
    // NaN (from a file holding "nan" written by something else) must not reach a render record.
    if (std::isnan(value)) return 0.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace MappingGraphV2

namespace {

const char* const kPointAttributes[6] = {"x", "y", "inx", "iny", "outx", "outy"};

float* pointField(MappingPoint& point, int field)
{
    float* fields[6] = {&point._point.x,    &point._point.y,     &point._inVector.x,
                        &point._inVector.y, &point._outVector.x, &point._outVector.y};
    return fields[field];
}

}  // namespace

void spitMappingGraphArray(const MappingGraphData* curve, pugi::xml_node parent)
{
    if (!curve || !parent) return;
    const uint32_t count = validPoints(curve);
    for (uint32_t i = 0; i < count; ++i) {
        MappingPoint point = curve->_mappingPoints[i];
        pugi::xml_node element = parent.append_child("mappingpoint");
        for (int field = 0; field < 6; ++field)
            element.append_attribute(kPointAttributes[field]) = decimalText(*pointField(point, field)).c_str();
    }
}

void eatMappingGraphArray(pugi::xml_node parent, MappingGraphData* curve)
{
    if (!curve || !parent) return;
    initMappingGraphData(curve);
    uint32_t count = 0;
    for (pugi::xml_node child : parent.children()) {
        if (child.type() != pugi::node_element) continue;
        if (count < MappingGraphData::kMaxPoints) {
            MappingPoint& point = curve->_mappingPoints[count];
            for (int field = 0; field < 6; ++field)
                if (pugi::xml_attribute attribute = child.attribute(kPointAttributes[field]))
                    *pointField(point, field) = readFloat(attribute.value());
        }
        ++count;
    }
    curve->_numPoints = std::clamp<uint32_t>(count, 1, MappingGraphData::kMaxPoints);
}

}  // namespace prasket
