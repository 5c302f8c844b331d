#include "app/ControlFollowUp.h"

#include <algorithm>

#include "control/ControlManager.h"

namespace prasket {

namespace {

// The rows in the order they are applied; true marks a deferred row.
struct FollowUpRow {
    ControlEnum control;
    bool deferred;
};

std::vector<FollowUpRow> tableRows()
{
    std::vector<FollowUpRow> rows = {{89, true}, {0, false}, {8, false},  {1, false},  {2, false}, {3, false},
                                     {4, false}, {9, false}, {10, false}, {15, false}, {16, false}};
    // The transports of decks A (17-23) and B (24-30), kind by kind; the ejects are deferred.
    for (ControlEnum kind = 0; kind < 7; ++kind)
        for (ControlEnum deck = 0; deck < 2; ++deck)
            rows.push_back({17 + deck * 7 + kind, kind == 6});
    // The overlays window: image 137-144, text 145-153, composition 154-155, video input 156-160,
    // border fill 161-162. The overlay effect controls (143, 144, 152, 153) are taken by the
    // overlay effect managers themselves and rate (149) by nobody here.
    for (ControlEnum control : {137u, 138u, 139u, 140u, 141u, 142u, 145u, 146u, 147u, 148u, 150u,
                                151u, 154u, 155u, 156u, 157u, 158u, 159u, 160u, 161u, 162u})
        rows.push_back({control, false});
    // The window buttons (103, the mixer FX window, belongs to its own view) and the float switch.
    for (ControlEnum control : {101u, 102u, 104u, 105u, 106u, 107u, 108u, 109u, 110u, 111u, 112u})
        rows.push_back({control, false});
    for (ControlEnum control : {113u, 114u, 115u, 90u, 92u, 93u, 94u, 95u, 96u, 97u, 98u, 99u, 100u})
        rows.push_back({control, false});
    rows.push_back({31, true});
    rows.push_back({32, true});
    for (ControlEnum load = 33; load <= 48; ++load)
        rows.push_back({load, true});
    rows.push_back({163, false});
    return rows;
}

}  // namespace

ControlFollowUp::ControlFollowUp() : _lastUpdateTime(kControlCount, 0.0)
{
    for (const FollowUpRow& row : tableRows())
        _rows.push_back({row.control, row.deferred, {}, row.deferred});
}

ControlFollowUp::Row* ControlFollowUp::row(ControlEnum control)
{
    for (Row& r : _rows)
        if (r.control == control) return &r;
    return nullptr;
}

void ControlFollowUp::setAction(ControlEnum control, Action action, Timing timing)
{
    if (Row* r = row(control)) {
        r->action = std::move(action);
        r->afterLock = r->deferred || timing == Timing::AfterLock;
    }
}

void ControlFollowUp::addViewFollower(ViewFollower follower)
{
    if (follower) _viewFollowers.push_back(std::move(follower));
}

std::vector<ControlEnum> ControlFollowUp::controls() const
{
    std::vector<ControlEnum> numbers;
    for (const Row& r : _rows)
        numbers.push_back(r.control);
    return numbers;
}

bool ControlFollowUp::isDeferred(ControlEnum control) const
{
    for (const Row& r : _rows)
        if (r.control == control) return r.deferred;
    return false;
}

bool ControlFollowUp::canBeginUpdate(ControlEnum control, const ControlDefinition* definition) const
{
    return definition && control < kControlCount && definition->_updateFlag > _lastUpdateTime[control];
}

void ControlFollowUp::endUpdate(ControlEnum control, const ControlDefinition* definition)
{
    if (definition && control < kControlCount) _lastUpdateTime[control] = definition->_updateFlag;
}

void ControlFollowUp::run(ControlManager& controls)
{
    struct Deferred {
        const Action* action;
        ControlDefinition copy;
    };
    std::vector<Deferred> deferred;
    controls.lockControlDefinitions();
    for (const Row& r : _rows) {
        const ControlDefinition* definition = controls.controlDefinition(r.control);
        if (!canBeginUpdate(r.control, definition)) continue;
        if (r.afterLock) {
            if (r.action) deferred.push_back({&r.action, *definition});
        } else if (r.action) {
            r.action(*definition);
        }
        endUpdate(r.control, definition);
    }
    for (const ViewFollower& follower : _viewFollowers)
        follower(_lastUpdateTime.data(), controls);
    controls.unlockControlDefinitions();
    // Loads, ejects and captures reach objects that take the display lock or this lock; the
    // preference writers go to the disk.
    for (const Deferred& d : deferred)
        (*d.action)(d.copy);
}

double ControlValue::sliderValue(double minimum, double maximum, const ControlDefinition& control)
{
    return minimum + (maximum - minimum) * control._doubleValue;
}

int ControlValue::popUpIndex(int items, const ControlDefinition& control)
{
    if (items <= 0) return -1;
    const int index = int((items - 1) * control._doubleValue + 0.5);
    return std::clamp(index, 0, items - 1);
}

}  // namespace prasket
