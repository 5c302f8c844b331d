// FXValueController: turns the control source of one effect parameter into the parameter's value
// 0..1, once per frame. A parameter follows its knob (smoothed), or a deck's play position
// (accumulated and wrapped), velocity, bass level, beat level or beat-grid phase, of one deck or
// of both weighted by the crossfader; the velocity, bass and grid inputs pass through a mapping
// of an input range onto an output range.
//
// The source numbers (FXControlType) and the functions that translate between their deck
// variants and their names live here too; effect presets and the effect slots use them.
//
// Threads: an effect slot feeds and computes it on the display-link thread only. The main-thread
// poll reads the deck inputs for the mapping graph's cursor (velocity, bass, grid), so those are
// shared words; setIsSmoothed may come from the main thread, and the smoother has its own lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/SmoothedValue.h"
#include "effects/SharedValue.h"

namespace prasket {

using FXControlType = uint32_t;

// outputRangeTop, outputRangeBottom, inputRangeTop, inputRangeBottom.
struct FXMapping {
    double outputRangeTop = 1.0;
    double outputRangeBottom = 0.0;
    double inputRangeTop = 1.0;
    double inputRangeBottom = 0.0;
};

// The same family for the other deck; 0 for the mixed sources and unknown numbers.
FXControlType fxControlTypeSwapDeck(FXControlType type);
// The variant of the source's family for deck 0 (A), 1 (B) or 2 (both mixed).
FXControlType fxControlTypeForDeck(FXControlType type, unsigned deck);
// "Manual", "Position", "Velocity", "Bass", "Grid"; none for the unnamed sources.
std::optional<std::string> fxControlTypeName(FXControlType type);
// The deck-A member of the named family; 0 for anything else.
FXControlType fxControlTypeFromName(const std::optional<std::string>& name);
// The sources whose panel shows a mapping graph: velocity, bass and grid.
bool fxControlTypeUsesMapping(FXControlType type);
// The sources whose knob sets the speed of the accumulated play position.
bool fxControlTypeIsPosition(FXControlType type);

class FXValueController {
public:
    FXValueController();
    FXValueController(const FXValueController&) = delete;
    FXValueController& operator=(const FXValueController&) = delete;

    void setValueApplication(double value) { _valueApplication = value; }
    void setValuePositionA(double value) { _valuePositionA = value; }
    void setValuePositionB(double value) { _valuePositionB = value; }
    void setValueVelocityA(double value) { _valueVelocityA = value; }
    void setValueVelocityB(double value) { _valueVelocityB = value; }
    void setValueBassLevelA(double value) { _valueBassLevelA = value; }
    void setValueBassLevelB(double value) { _valueBassLevelB = value; }
    void setValueBeatLevelA(double value) { _valueBeatLevelA = value; }
    void setValueBeatLevelB(double value) { _valueBeatLevelB = value; }
    void setValueGridPositionA(double value) { _valueGridPositionA = value; }
    void setValueGridPositionB(double value) { _valueGridPositionB = value; }
    void setMix(double mixAB) { _mixAB = mixAB; }

    void setInputRangeTop(double value) { _velocityMappingValues.inputRangeTop = value; }
    void setInputRangeBottom(double value) { _velocityMappingValues.inputRangeBottom = value; }
    void setOutputRangeTop(double value) { _velocityMappingValues.outputRangeTop = value; }
    void setOutputRangeBottom(double value) { _velocityMappingValues.outputRangeBottom = value; }
    void setBassMappingValues(const FXMapping& mapping) { _bassMappingValues = mapping; }
    void setGridMappingValues(const FXMapping& mapping) { _gridMappingValues = mapping; }
    // Speed and direction of the position sources, -1..+1.
    void setOutputScale(double scale) { _outputScale = scale; }
    void setControl(FXControlType type) { _controlType = type; }
    FXControlType control() const { return _controlType; }

    // The value of this frame.
    double calculateValue();
    double value() const { return _value; }

    void setIsSmoothed(bool smoothed) { smoothedValue.useSmoothing(smoothed); }
    // The next smoothed value jumps to the knob instead of gliding there.
    void resetSmoothing();

    // The raw input of a family for deck 0, 1 or 2 (mixed): the mapping graph's cursor.
    double velocity(unsigned deck) const;
    double bass(unsigned deck) const;
    double grid(unsigned deck) const;

    // Steps of calculateValue.
    static double valueForMapping(double x, const FXMapping& mapping);
    double scaleValue(double x) const;
    double checkBounds(double x) const;
    double smoothValue(double x);

private:
    double positionValue();
    double inputValue() const;

    bool _resetSmoothing = false;
    double _value = 0.0;
    FXControlType _controlType = 0;
    double _valueApplication = 0.0;
    double _valuePositionA = 0.0, _valuePositionB = 0.0;
    SharedValue<double> _valueVelocityA{0.0}, _valueVelocityB{0.0};
    SharedValue<double> _valueBassLevelA{0.0}, _valueBassLevelB{0.0};
    double _valueBeatLevelA = 0.0, _valueBeatLevelB = 0.0;
    SharedValue<double> _valueGridPositionA{0.0}, _valueGridPositionB{0.0};
    double _lastValuePositionA = 0.0, _lastValuePositionB = 0.0;
    SharedValue<double> _mixAB{0.0};
    FXMapping _velocityMappingValues;
    FXMapping _bassMappingValues;
    FXMapping _gridMappingValues;
    double _outputScale = 1.0;
    SmoothedValue smoothedValue;
};

}  // namespace prasket
