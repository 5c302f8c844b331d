// The controls of the DJ software's video panel as the link models them: a knob turns encoder
// counts into a position 0..255, a button turns pressed readings into an on/off state; each
// remembers when it last changed, so the frame loop can copy newer values into the control
// table like any other control source.
//
// Threads: read on the display-link thread inside the control-table lock; readings arrive on
// the same thread. No lock of their own.
#pragma once

#include <cstdint>
#include <functional>

namespace prasket::djlink {

class PlatraControl {
public:
    using Clock = std::function<double()>;

    explicit PlatraControl(Clock clock) : _clock(std::move(clock)) {}
    virtual ~PlatraControl() = default;

    virtual int32_t value() const = 0;
    // Takes a reading as the reference without changing the value.
    virtual void primeSource(int32_t reading) = 0;
    // Takes a new reading; true when the value or the change time moved.
    virtual bool setSource(int32_t reading) = 0;

    double changeTime() const { return _changeTime; }
    void touch() { _changeTime = _clock(); }

private:
    Clock _clock;
    double _changeTime = 0.0;
};

class PlatraKnob : public PlatraControl {
public:
    using PlatraControl::PlatraControl;
    int32_t value() const override;
    void primeSource(int32_t count) override { _lastCount = count; }
    bool setSource(int32_t count) override;
    double position() const { return _value; }

private:
    double _value = 0.0;
    int32_t _lastCount = 0;
};

class PlatraButton : public PlatraControl {
public:
    using PlatraControl::PlatraControl;
    int32_t value() const override { return _state ? 1 : 0; }
    void primeSource(int32_t reading) override { _lastPressed = reading != 0; }
    // A press toggles the state; a release only stamps the change time.
    bool setSource(int32_t reading) override;

private:
    bool _state = false;
    bool _lastPressed = false;
};

}  // namespace prasket::djlink
