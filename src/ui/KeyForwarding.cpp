/*
 * Decides whether a key press ends at the panel window and, if the preference allows, posts it to
 * each running application whose identifier equals the description. keyPressed() makes the
 * decision and forwardEvent() does the posting.
 */
#include "ui/KeyForwarding.h"

#include "platform/KeyEventPosting.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace prasket {

bool KeyForwarder::isQuitKey(const QKeyEvent& event)
{
    // With or without Shift, as the quit shortcut is also typed with it held.
    if (event.key() != Qt::Key_Q) return false;
    // Shift is removed and the rest compared as a whole: Ctrl+Shift+Q passes this test, Ctrl+Alt+Q
    // does not.
    const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::ShiftModifier;
    return event.matches(QKeySequence::Quit) || held == Qt::ControlModifier;
}

uint32_t KeyForwarder::modifierFlags(Qt::KeyboardModifiers modifiers)
{
    // Modifiers without a flag here, such as the keypad's, are dropped.
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= platform::kKeyModifierShift;
    if (modifiers & Qt::ControlModifier) flags |= platform::kKeyModifierControl;
    if (modifiers & Qt::AltModifier) flags |= platform::kKeyModifierOption;
    if (modifiers & Qt::MetaModifier) flags |= platform::kKeyModifierCommand;
    return flags;
}

bool KeyForwarder::isModifierKey(const QKeyEvent& event)
{
    switch (event.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
            return true;
        default:
            return false;
    }
}

bool KeyForwarder::keyPressed(const QKeyEvent& event)
{
    // A modifier alone is no typed key; it goes with the key it modifies.
    if (!hasInterface() || isQuitKey(event) || isModifierKey(event)) return false;
    // Read at every key, so switching the preference acts at once.
    if (platform::UserDefaults::standardUserDefaults().boolForKey("forwardKeyDown")) forwardEvent(event);
    // The key counts as taken even if no copy received it; forwardEvent()'s count is not
    // consulted.
    return true;
}

int KeyForwarder::forwardEvent(const QKeyEvent& event)
{
    // Calling an empty std::function throws, so a direct caller without an interface is turned
    // away first.
    if (!hasInterface()) return 0;
    const std::string description = _processDescription();
    // An empty description would otherwise match any application whose identifier is empty.
    if (description.empty() || !platform::KeyEventPosting::isAvailable()) return 0;
    const uint32_t flags = modifierFlags(event.modifiers());
    int received = 0;
    for (const platform::RunningApplication& application : platform::Workspace::runningApplications()) {
        if (application.bundleIdentifier != description) continue;
        const uint32_t window = platform::KeyEventPosting::windowOfProcess(application.processIdentifier);
        // A copy without a window is passed over and the loop goes on, so the count holds only
        // successful posts: two copies, one without a window, give at most 1.
        if (window != 0 && platform::KeyEventPosting::postKey(window, event.nativeScanCode(), flags)) ++received;
    }
    return received;
}

}  // namespace prasket
