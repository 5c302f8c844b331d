/*
 * Works out the pixel sizes at which the output and compositions are rendered. Setters store the
 * output size, an override, a scale and an arrangement; the calculations combine these with
 * preferences and round to whole pixels. A caller takes lock(), sets or calculates, then calls
 * unlock(); without the lock the guarded setters change nothing and the calculations return a
 * fixed small size.
 */
#include "app/OutputMathController.h"

#include <cmath>

#include "app/PreferenceRanges.h"
#include "platform/UserDefaults.h"

namespace prasket {

namespace {

// What a caller that does not hold the lock gets: a small picture rather than a torn one.
constexpr Size kUnlockedSize{320, 240};

Size roundedSize(double width, double height)
{
    return {std::round(width), std::round(height)};
}

}  // namespace

OutputMathController* OutputMathController::sharedOutputMathController()
{
    static OutputMathController shared(platform::UserDefaults::standardUserDefaults());
    return &shared;
}

Size OutputMathController::sharedQuartzDimensions()
{
    OutputMathController* outputMath = sharedOutputMathController();
    // The mutex is not recursive, so a thread that already holds this lock must not call this
    // function.
    outputMath->lock();
    const Size size = outputMath->calculateQuartzDimensions();
    outputMath->unlock();
    return size;
}

OutputMathController::OutputMathController(platform::UserDefaults& defaults) : _defaults(defaults) {}

void OutputMathController::lock()
{
    _lock.lock();
    _isLocked.store(true);
}

void OutputMathController::unlock()
{
    // The flag is cleared while the mutex is still held. Cleared after the release, it could wipe
    // out the true that the next holder has just stored.
    _isLocked.store(false);
    _lock.unlock();
}

bool OutputMathController::isLocked() const
{
    return _isLocked.load();
}

void OutputMathController::setOverrideOutput(bool overrideOutput)
{
    if (isLocked()) _overrideOutput = overrideOutput;
}

void OutputMathController::setOverrideDimensions(Size dimensions)
{
    if (isLocked()) _overrideDimensions = dimensions;
}

void OutputMathController::setOutputDimensions(Size dimensions)
{
    if (isLocked()) _outputDimensions = dimensions;
}

void OutputMathController::updateOutputScale()
{
    // A preference of 75 gives a scale of 0.75. A changed preference has no effect on the sizes
    // until this runs.
    if (isLocked()) _outputScale.store(integerPreference(_defaults, "outputQuality") / 100.0);
}

double OutputMathController::getOutputScale() const
{
    return _outputScale.load();
}

void OutputMathController::setOutputScale(double scale)
{
    _outputScale.store(scale);
}

void OutputMathController::setOutputArrangement(uint32_t arrangement)
{
    _outputArrangement.store(arrangement);
}

void OutputMathController::setOutputScalingMethod(uint32_t method)
{
    _outputScalingMethod.store(method);
}

uint32_t OutputMathController::scalingMethod() const
{
    return _outputScalingMethod.load();
}

Size OutputMathController::quartzOutputSize(Size size) const
{
    switch (_outputArrangement.load()) {
        case 1:
            size.width = std::floor(size.width * 0.5);
            break;
        case 2:
            // The fraction is dropped here, before any scaling: a width of 1280 becomes 426.
            size.width = std::floor(size.width / 3.0);
            break;
        default:
            break;
    }
    return size;
}

Size OutputMathController::calculateQuartzDimensions() const
{
    if (!isLocked()) return kUnlockedSize;
    const double percentage = static_cast<double>(integerPreference(_defaults, "quartzCompositionSize"));
    const double factor = percentage * _outputScale.load() / 100.0;
    const Size part = quartzOutputSize(_overrideOutput ? _overrideDimensions : _outputDimensions);
    // With a composition size of 80 and a scale of 0.5 the factor is 0.4, so 1920 x 1080 in
    // arrangement 1 is first cut to 960 x 1080 and comes out as 384 x 432.
    return roundedSize(part.width * factor, part.height * factor);
}

Size OutputMathController::calculateOutputDimensions(Size size) const
{
    if (!isLocked()) return kUnlockedSize;
    const double scale = _outputScale.load();
    // Neither the arrangement nor the override counts here; the caller chooses the size.
    return roundedSize(size.width * scale, size.height * scale);
}

}  // namespace prasket
