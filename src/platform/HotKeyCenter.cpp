/*
 * Grabs key combinations on the X root window and turns their presses into calls of hot key
 * actions. registerHotKey takes the grabs, installs one native event filter at the first success
 * and then stores the hot key; the filter passes root window presses to keyPressed, which queues
 * the action on the event loop. The grabs and the stored list have to stay in step: a combination
 * is released when the last hot key using it is unregistered, or when the center is destroyed. The
 * QGuiApplication must exist before anything can be registered.
 */
#include "platform/HotKeyCenter.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace prasket::platform {

namespace {

// A passive grab matches only the exact modifier state, so each combination is grabbed four times:
// plain, with Caps Lock, with Num Lock (usually Mod2) and with both.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The modifiers a hot key is told apart by (Num Lock and Caps Lock are left out).
constexpr uint16_t kComboMasks = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Held by pointer so that cleanUpSharedCenter can destroy the center early, while Qt still runs; a
// later sharedCenter call then makes a fresh one.
std::unique_ptr<HotKeyCenter>& sharedInstance()
{
    static std::unique_ptr<HotKeyCenter> shared;
    return shared;
}

xcb_connection_t* connection()
{
    // nativeInterface returns null on any platform other than X11, which the callers see as a null
    // connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* xcb)
{
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    // Takes the root of the first screen. The grabs and the event filter both use this function
    // and so agree on the window.
    return setup ? xcb_setup_roots_iterator(setup).data->root : 0;
}

// Command with Shift, 0x300, becomes Mod4 with Shift, 0x41.
uint16_t xModifiers(uint32_t carbon)
{
    uint16_t mask = 0;
    if (carbon & kCarbonShift) mask |= XCB_MOD_MASK_SHIFT;
    if (carbon & kCarbonControl) mask |= XCB_MOD_MASK_CONTROL;
    if (carbon & kCarbonOption) mask |= XCB_MOD_MASK_1;
    if (carbon & kCarbonCommand) mask |= XCB_MOD_MASK_4;
    return mask;
}

void ungrab(xcb_connection_t* xcb, const KeyCombo& combo)
{
    const xcb_window_t root = rootWindow(xcb);
    for (const uint16_t lock : kLockMasks)
        xcb_ungrab_key(xcb, xcb_keycode_t(combo.code), root, uint16_t(xModifiers(combo.modifiers) | lock));
    // xcb only queues requests; without the flush the keys could stay grabbed until something else
    // sends the queue.
    xcb_flush(xcb);
}

}  // namespace

struct HotKeyCenter::EventFilter : QAbstractNativeEventFilter {
    explicit EventFilter(HotKeyCenter& center) : center_(center) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client and is masked off to get the bare event
        // type.
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        xcb_connection_t* xcb = connection();
        // Events for other windows, such as ordinary typing in the program's own windows, are left
        // to Qt.
        if (!xcb || key->event != rootWindow(xcb)) return false;
        // Grabbed keys arrive for the root window only; the release of a hot key is swallowed too.
        return type == XCB_KEY_PRESS ? center_.keyPressed(key->detail, key->state) : true;
    }
    HotKeyCenter& center_;
};

HotKeyCenter& HotKeyCenter::sharedCenter()
{
    if (!sharedInstance()) sharedInstance().reset(new HotKeyCenter);
    return *sharedInstance();
}

void HotKeyCenter::cleanUpSharedCenter()
{
    sharedInstance().reset();
}

HotKeyCenter::HotKeyCenter() = default;

HotKeyCenter::~HotKeyCenter()
{
    // After the application object is gone there is no connection to use; the X server drops a
    // client's grabs itself when its connection closes.
    if (xcb_connection_t* xcb = connection())
        for (const auto& hotKey : _hotKeys)
            ungrab(xcb, hotKey->keyCombo());
    // Qt holds a plain pointer to the filter, so it is taken out before the member frees it.
    if (_filter && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(_filter.get());
}

std::string HotKeyCenter::unavailableReason()
{
    if (!qGuiApp) return "the program has no window system connection";
    if (!connection()) return "the window system is not X11 (" + QGuiApplication::platformName().toStdString() + ")";
    return {};
}

bool HotKeyCenter::registerHotKey(const std::shared_ptr<HotKey>& hotKey, std::string* problem)
{
    const auto fail = [problem](const std::string& why) {
        if (problem) *problem = why;
        return false;
    };
    if (!hotKey) return fail("no hot key");
    const std::string unavailable = unavailableReason();
    if (!unavailable.empty()) return fail("global hot keys are unavailable: " + unavailable);
    const KeyCombo combo = hotKey->keyCombo();
    // Core X key codes run from 8 to 255. The check also rejects the -1 of an empty KeyCombo and
    // ensures that the later casts to the 8-bit key code lose nothing.
    if (combo.code < 8 || combo.code > 255) return fail("key code " + std::to_string(combo.code) + " is not a key");

    xcb_connection_t* xcb = connection();
    const xcb_window_t root = rootWindow(xcb);
    bool taken = false;
    for (const uint16_t lock : kLockMasks) {
        // The zero for owner_events makes the server report grabbed keys for the root window even
        // when one of the program's own windows has the focus; the event filter depends on that.
        // The checked form returns a refusal here instead of as a later event.
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(xcb, 0, root, uint16_t(xModifiers(combo.modifiers) | lock), xcb_keycode_t(combo.code),
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(xcb, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    // The grab may have failed for some lock states only, so those that succeeded are given back
    // before reporting failure.
    if (taken) {
        ungrab(xcb, combo);
        return fail("another program already uses key code " + std::to_string(combo.code) + " with these modifiers");
    }
    if (!_filter) {
        _filter = std::make_unique<EventFilter>(*this);
        QCoreApplication::instance()->installNativeEventFilter(_filter.get());
    }
    _hotKeys.push_back(hotKey);
    return true;
}

void HotKeyCenter::unregisterHotKey(const std::shared_ptr<HotKey>& hotKey)
{
    // Looks for the same object, not an equal combination. A hot key that was never registered is
    // ignored, and one registered twice loses one entry per call.
    const auto found = std::find(_hotKeys.begin(), _hotKeys.end(), hotKey);
    if (found == _hotKeys.end()) return;
    // Copied first, because the erase invalidates the iterator.
    const KeyCombo combo = (*found)->keyCombo();
    _hotKeys.erase(found);
    // Hot keys with the same combination share its grabs, so removing one must not silence the
    // others.
    const bool stillGrabbed = std::any_of(_hotKeys.begin(), _hotKeys.end(), [&](const auto& other) {
        return other->keyCombo().code == combo.code && other->keyCombo().modifiers == combo.modifiers;
    });
    if (xcb_connection_t* xcb = connection(); xcb && !stillGrabbed) ungrab(xcb, combo);
}

std::shared_ptr<HotKey> HotKeyCenter::hotKeyWithIdentifier(const std::string& identifier) const
{
    for (const auto& hotKey : _hotKeys)
        if (hotKey->identifier() == identifier) return hotKey;
    return nullptr;
}

bool HotKeyCenter::keyPressed(uint8_t keyCode, uint16_t state)
{
    bool matched = false;
    for (const auto& hotKey : _hotKeys) {
        const KeyCombo combo = hotKey->keyCombo();
        // Masking drops the lock bits: Control with Num Lock arrives as 0x14 and compares as 0x04.
        // The loop does not stop at a match, so every hot key with this combination fires.
        if (combo.code != keyCode || xModifiers(combo.modifiers) != (state & kComboMasks)) continue;
        matched = true;
        // Fired once the X event has been handled, so that the action may open windows or
        // register hot keys again.
        std::weak_ptr<HotKey> pressed = hotKey;
        // The weak pointer lets a hot key be freed between the press and the timer; its action is
        // then skipped.
        QTimer::singleShot(0, qGuiApp, [pressed] {
            if (const auto alive = pressed.lock()) alive->fire();
        });
    }
    return matched;
}

}  // namespace prasket::platform
