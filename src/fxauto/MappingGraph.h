// Mapping curves: the editable transfer functions y = f(x) on the unit square through which the
// FX sequencer, the mixer FX and the sampler turn a position (a phase within a beat length, a
// knob value, a sample's progress) into an effect mix, an effect value or a sample setting.
//
// A curve is up to 16 points joined by cubic Bezier segments whose handles are stored relative
// to their points. The editor keeps points in rising x with handles inside their segment, which
// makes x rise along every segment; curves read from files are taken as they are and the
// evaluation stays defined (and limited to 0..1) for any of them.
//
// The record is a plain value; the evaluation and the free functions keep no state and take no
// lock: the owners guard their curves with their own LockPlus and evaluate under it on the
// display-link thread. Evaluation allocates nothing and always makes 16 bisection steps.
//
// The XML point list is one "mappingpoint" element per point with the attributes x, y, inx,
// iny, outx and outy; the owner of a file chooses the parent element.
#pragma once

#include <cstdint>

#include <pugixml.hpp>

namespace prasket {

struct MappingVector {
    float x = 0.0f;
    float y = 0.0f;
};

struct MappingPoint {
    MappingVector _point;      // the curve passes through it
    MappingVector _inVector;   // in-handle, relative to _point
    MappingVector _outVector;  // out-handle, relative to _point
};

struct MappingGraphData {
    static constexpr uint32_t kMaxPoints = 16;
    uint32_t _numPoints = 1;  // 1..16 valid points
    MappingPoint _mappingPoints[kMaxPoints] = {{{0.5f, 0.5f}, {}, {}}};
};

// One point at (0.5, 0.5) with zero handles, every other slot cleared: 0.5 everywhere.
void initMappingGraphData(MappingGraphData* curve);
void copyMappingGraphData(MappingGraphData* destination, const MappingGraphData* source);
// The record owns nothing; kept so that owners release every record the same way.
void releaseMappingGraphData(MappingGraphData* curve);
// True when either is absent; otherwise the valid points (and their handles) compare exactly.
bool isEqualMappingGraphData(const MappingGraphData* a, const MappingGraphData* b);
// A curve of points (x, y) with zero handles, for owners whose defaults are such curves.
void setMappingGraphPoints(MappingGraphData* curve, const MappingVector* points, uint32_t count);

namespace MappingGraphV2 {

// The curve at x, limited to 0..1; 0.5 for an absent curve.
float mapForValue(float x, const MappingGraphData* curve);
// y of the Bezier segment P0, C0, C1, P3 at the parameter whose x is nearest to x (16 halvings).
float closestYToX(float x, MappingVector startPoint, MappingVector endPoint, MappingVector controlPoint0,
                  MappingVector controlPoint1);
MappingVector inMappingPoint(const MappingPoint* point);
MappingVector outMappingPoint(const MappingPoint* point);
// Nothing to do: no cache of a curve exists. Owners call it after replacing curves.
inline void recalculateInterpolations(MappingGraphData*) {}

}  // namespace MappingGraphV2

// Appends one "mappingpoint" child to `parent` per valid point.
void spitMappingGraphArray(const MappingGraphData* curve, pugi::xml_node parent);
// Rebuilds the curve from the element children of `parent` (any name; the first 16 count);
// nothing when the curve is absent or `parent` is empty.
void eatMappingGraphArray(pugi::xml_node parent, MappingGraphData* curve);

}  // namespace prasket
