// OutputMathController: the one place that knows how large the output picture is rendered. It
// keeps the output size that the frame loop reports, the override size that the advanced
// output imposes, the output quality factor, the arrangement and the scaling method, and
// answers at what size the output frame buffers are rendered and at what size composition
// media sources render.
//
// Threads: one shared instance, used by the main thread (preferences, screen changes, the
// poll, deck loads) and the display-link thread (the frame loop, display-thread deck loads).
// Every caller brackets its calls with lock() and unlock(); the sizes and the override flag
// belong to whoever holds _lock, and the setters and calculations marked "only while locked"
// do nothing (or answer 320 x 240) unless some caller holds it. The scale, arrangement and
// scaling method are set without the lock and are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "render/Geometry.h"

namespace prasket {

namespace platform {
class UserDefaults;
}

class OutputMathController {
public:
    // The shared instance over the standard user defaults: created on the first call (at
    // start, on the main thread) and kept for the life of the process.
    static OutputMathController* sharedOutputMathController();
    // calculateQuartzDimensions of the shared instance, taken under its lock: the size new media
    // sources are made for.
    static Size sharedQuartzDimensions();

    // An instance that reads `outputQuality` and `quartzCompositionSize` from `defaults`.
    explicit OutputMathController(platform::UserDefaults& defaults);
    OutputMathController(const OutputMathController&) = delete;
    OutputMathController& operator=(const OutputMathController&) = delete;

    void lock();
    void unlock();
    bool isLocked() const;

    // Only while locked.
    void setOverrideOutput(bool overrideOutput);
    void setOverrideDimensions(Size dimensions);
    void setOutputDimensions(Size dimensions);
    // Only while locked: the scale := the `outputQuality` preference (a percentage) / 100.
    void updateOutputScale();

    double getOutputScale() const;
    void setOutputScale(double scale);
    void setOutputArrangement(uint32_t arrangement);
    void setOutputScalingMethod(uint32_t method);
    uint32_t scalingMethod() const;

    // The size of one part of the output: half the width in arrangement 1, a third in
    // arrangement 2 (whole pixels, fractions dropped), else unchanged.
    Size quartzOutputSize(Size size) const;
    // Only while locked (else 320 x 240): the size compositions render at.
    Size calculateQuartzDimensions() const;
    // Only while locked (else 320 x 240): `size` scaled by the output quality, whole pixels.
    Size calculateOutputDimensions(Size size) const;

private:
    platform::UserDefaults& _defaults;
    std::mutex _lock;
    std::atomic<bool> _isLocked{false};
    std::atomic<double> _outputScale{1.0};
    std::atomic<uint32_t> _outputArrangement{0};
    std::atomic<uint32_t> _outputScalingMethod{0};

    // Guarded by _lock.
    bool _overrideOutput = false;
    Size _overrideDimensions{320, 240};
    Size _outputDimensions{320, 240};
};

}  // namespace prasket
