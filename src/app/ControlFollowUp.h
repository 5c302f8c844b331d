// ControlFollowUp: how the interface follows the control table. MIDI, the DJ software and
// presets change controls behind the interface's back and stamp each change's time; once per
// poll this goes through a fixed table of controls, in a fixed order, and for each one changed
// since it last looked it runs the row's action (move the widget, do what a click would do)
// exactly once. A row without an action (its window does not exist yet) is still marked as
// seen, so a change is never applied late. Deferred rows (loads, ejects, captures, the
// DJ-software interface) only record the change under the lock; their actions run after it is
// released, in table order, with a copy of the control as it was.
//
// A row whose action writes the preferences file may ask to run after the lock too (with the
// deferred rows, in table order), so that no frame waits for the disk.
//
// The rows belong to different parts of the interface: each part puts in the actions of its own
// rows with setAction. Views that follow their own controls (a range of them) are added with
// addViewFollower and run after the rows, still under the lock, with the shared table of times.
//
// Threads: main thread only. The control-definition lock is held from the first row to the
// last view follower; actions run under it must take it only when not already held.
#pragma once

#include <functional>
#include <vector>

#include "control/ControlDefinition.h"

namespace prasket {

class ControlManager;

class ControlFollowUp {
public:
    using Action = std::function<void(const ControlDefinition& control)>;
    using ViewFollower = std::function<void(double* lastUpdateTimes, ControlManager& controls)>;

    ControlFollowUp();

    enum class Timing { UnderLock, AfterLock };
    // The row of `control` gets `action`; a control outside the table is ignored. Deferred rows
    // always run after the lock.
    void setAction(ControlEnum control, Action action, Timing timing = Timing::UnderLock);
    void addViewFollower(ViewFollower follower);
    // The controls of the table in their order (for tests and the report of what is followed).
    std::vector<ControlEnum> controls() const;
    bool isDeferred(ControlEnum control) const;

    // One pass over the table; see above.
    void run(ControlManager& controls);

    // Changed since last applied: the entry exists and its change time is newer.
    bool canBeginUpdate(ControlEnum control, const ControlDefinition* definition) const;
    void endUpdate(ControlEnum control, const ControlDefinition* definition);
    double* lastUpdateTimes() { return _lastUpdateTime.data(); }

private:
    struct Row {
        ControlEnum control;
        bool deferred;
        Action action;
        bool afterLock;
    };
    Row* row(ControlEnum control);

    std::vector<Row> _rows;
    std::vector<ViewFollower> _viewFollowers;
    std::vector<double> _lastUpdateTime;
};

// Moving a widget to a control's value, as every row does it.
struct ControlValue {
    // minimum + (maximum - minimum) x value.
    static double sliderValue(double minimum, double maximum, const ControlDefinition& control);
    // The item index (items - 1) x value + 0.5, truncated; -1 without items.
    static int popUpIndex(int items, const ControlDefinition& control);
};

}  // namespace prasket
