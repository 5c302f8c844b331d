/*
 * Turns a control source into one effect value. Small table lookups translate source numbers
 * between decks and names, while calculateValue reads the input of the current source, shapes it
 * through that source's mapping and clamps it to 0..1. Manual input is smoothed instead of mapped,
 * and the position sources bypass that chain and integrate deck movement. All paths share _value,
 * so a position source starts from whatever the previous source left there.
 */
#include "effects/FXValueController.h"

#include <algorithm>
#include <cmath>

namespace prasket {

namespace {

// Families by deck: A, B, mixed (0 where the family has no such member).
struct Family {
    FXControlType members[3];
    const char* name;
};

// No entry holds 0, so familyOf(0) finds nothing. Families without a mixed member repeat deck B's
// number: 3 asked for deck 2 gives 7.
constexpr Family kFamilies[] = {
    {{1, 5, 32}, "Position"}, {{2, 6, 33}, "Velocity"}, {{3, 7, 7}, nullptr},   {{4, 8, 8}, nullptr},
    {{9, 10, 34}, "Bass"},    {{11, 12, 12}, nullptr},  {{13, 14, 35}, "Grid"},
};

const Family* familyOf(FXControlType type)
{
    for (const Family& family : kFamilies)
        for (FXControlType member : family.members)
            if (member == type) return &family;
    return nullptr;
}

double clamp01(double x)
{
    // With this argument order a NaN input comes out as 0.
    return std::min(1.0, std::max(0.0, x));
}

}  // namespace

FXControlType fxControlTypeSwapDeck(FXControlType type)
{
    // Mixed sources (32 to 35) have no opposite deck and fall back to manual; otherwise 1 becomes
    // 5 and 10 becomes 9.
    if (type > 14) return 0;
    const Family* family = familyOf(type);
    if (!family) return 0;
    return family->members[0] == type ? family->members[1] : family->members[0];
}

FXControlType fxControlTypeForDeck(FXControlType type, unsigned deck)
{
    const Family* family = familyOf(type);
    return family && deck <= 2 ? family->members[deck] : 0;
}

std::optional<std::string> fxControlTypeName(FXControlType type)
{
    if (type == 0) return std::string("Manual");
    const Family* family = familyOf(type);
    if (!family || !family->name) return std::nullopt;
    return std::string(family->name);
}

// Gives deck A's member, so a trip through the name loses the deck: 34 is named "Bass" and comes
// back as 9. fxControlTypeForDeck can then move it to another deck.
FXControlType fxControlTypeFromName(const std::optional<std::string>& name)
{
    if (!name) return 0;
    for (const Family& family : kFamilies)
        if (family.name && *name == family.name) return family.members[0];
    return 0;
}

bool fxControlTypeUsesMapping(FXControlType type)
{
    switch (type) {
        case 2:
        case 6:
        case 9:
        case 10:
        case 13:
        case 14:
        case 33:
        case 34:
        case 35:
            return true;
        default:
            return false;
    }
}

bool fxControlTypeIsPosition(FXControlType type)
{
    return type == 1 || type == 5 || type == 32;
}

FXValueController::FXValueController()
{
    smoothedValue.useSmoothing(true);
    smoothedValue.setSmoothedValue(0.0);
}

void FXValueController::resetSmoothing()
{
    _resetSmoothing = true;
    smoothedValue.resetSmoothing();
}

double FXValueController::calculateValue()
{
    // Leaves before _resetSmoothing is cleared, so a pending reset survives until a non-position
    // source is calculated.
    if (fxControlTypeIsPosition(_controlType)) return positionValue();
    double x = scaleValue(inputValue());
    if (_controlType == 0) x = smoothValue(x);
    x = checkBounds(x);
    _value = x;
    _resetSmoothing = false;
    return x;
}

// The position sources accumulate the decks' movement, scaled by the output scale, and wrap it
// into 0..1: at scale 1 and normal speed the value runs through 0..1 once a second.
double FXValueController::positionValue()
{
    const double weightA = _controlType == 1 ? 1.0 : (_controlType == 5 ? 0.0 : _mixAB.load());
    const double s = _outputScale;
    // Scale 1 gives a factor of 1 and scale 0.5 gives 1/11. The 1.05 keeps the divisor above zero
    // for magnitudes up to 1.
    double factor = 1.0 / ((1.05 - std::fabs(s)) * 20.0);
    if (s < 0.0) factor = -factor;
    const double moved =
        weightA * (_valuePositionA - _lastValuePositionA) + (1.0 - weightA) * (_valuePositionB - _lastValuePositionB);
    const double raw = _value + moved * factor;
    // fmod keeps the sign of its input, so a raw -0.25 stays -0.25 and needs the added 1 to wrap
    // to 0.75.
    double wrapped = std::fmod(raw, 1.0);
    if (raw < 0.0) wrapped += 1.0;
    // Updated even at scale 0, so movement made meanwhile does not arrive as one jump later;
    // _value is held and accumulation resumes from it.
    _lastValuePositionA = _valuePositionA;
    _lastValuePositionB = _valuePositionB;
    if (s == 0.0) return 0.0;
    _value = wrapped;
    return wrapped;
}

double FXValueController::inputValue() const
{
    switch (_controlType) {
        case 0:
            return _valueApplication;
        case 2:
            return velocity(0);
        case 6:
            return velocity(1);
        case 33:
            return velocity(2);
        // 3 and 7 pass only positive velocity, 4 and 8 only negative; the other direction reads as
        // 0.
        case 3:
            return std::max(velocity(0), 0.0);
        case 7:
            return std::max(velocity(1), 0.0);
        case 4:
            return std::min(velocity(0), 0.0);
        case 8:
            return std::min(velocity(1), 0.0);
        case 9:
            return bass(0);
        case 10:
            return bass(1);
        case 34:
            return bass(2);
        case 11:
            return _valueBeatLevelA;
        case 12:
            return _valueBeatLevelB;
        case 13:
            return grid(0);
        case 14:
            return grid(1);
        case 35:
            return grid(2);
        default:
            return _value;
    }
}

double FXValueController::scaleValue(double x) const
{
    switch (_controlType) {
        case 0:
        case 1:
        case 5:
        case 11:
        case 12:
        case 32:
            return x;
        case 9:
        case 10:
        case 34:
            // bass() returns 1 minus the level, so this second inversion hands the mapping the
            // level itself.
            return valueForMapping(1.0 - x, _bassMappingValues);
        case 13:
        case 14:
        case 35:
            return valueForMapping(x, _gridMappingValues);
        default:
            return valueForMapping(x, _velocityMappingValues);
    }
}

double FXValueController::valueForMapping(double x, const FXMapping& mapping)
{
    const double lo = std::min(mapping.inputRangeTop, mapping.inputRangeBottom);
    const double hi = std::max(mapping.inputRangeTop, mapping.inputRangeBottom);
    // An empty input range acts as a step at that point, which also avoids dividing by zero below.
    if (hi == lo) return x < lo ? mapping.outputRangeBottom : mapping.outputRangeTop;
    if (mapping.outputRangeTop == mapping.outputRangeBottom) return mapping.outputRangeTop;
    const double clamped = std::min(std::max(x, lo), hi);
    // Either range may be reversed. With input top 0.25 and bottom 0.75, x = 0.25 yields the
    // output top and x = 0.75 the output bottom.
    return mapping.outputRangeBottom + (mapping.outputRangeTop - mapping.outputRangeBottom) *
                                           (clamped - mapping.inputRangeBottom) /
                                           (mapping.inputRangeTop - mapping.inputRangeBottom);
}

double FXValueController::smoothValue(double x)
{
    if (x != smoothedValue.getTargetValue()) smoothedValue.setTargetValue(x);
    // The flag is still set here because calculateValue clears it only after this call.
    if (_resetSmoothing) smoothedValue.resetSmoothing();
    return smoothedValue.smoothValueNow();
}

double FXValueController::checkBounds(double x) const
{
    return fxControlTypeIsPosition(_controlType) ? x : clamp01(x);
}

double FXValueController::velocity(unsigned deck) const
{
    const double a = _valueVelocityA.load(), b = _valueVelocityB.load(), mix = _mixAB.load();
    // A mix of 1 is all deck A. With mix 0.25, a = 0.8 and b = 0.4 the result is 0.2 + 0.3 = 0.5.
    return deck == 0 ? a : (deck == 1 ? b : mix * a + (1.0 - mix) * b);
}

double FXValueController::bass(unsigned deck) const
{
    const double a = _valueBassLevelA.load(), b = _valueBassLevelB.load(), mix = _mixAB.load();
    return 1.0 - (deck == 0 ? a : (deck == 1 ? b : mix * a + (1.0 - mix) * b));
}

double FXValueController::grid(unsigned deck) const
{
    const double a = _valueGridPositionA.load(), b = _valueGridPositionB.load();
    // Grid positions are not blended: the mixed source follows one deck, A above a mix of 0.5 and
    // B at 0.5 or below.
    return deck == 0 ? a : (deck == 1 ? b : (_mixAB.load() > 0.5 ? a : b));
}

}  // namespace prasket
