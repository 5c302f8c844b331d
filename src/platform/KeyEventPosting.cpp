/*
 * Finds a process's window through the application's own X connection and sends it a typed key as
 * synthetic events. windowOfProcess searches the window tree from the top and gives a window that
 * can be passed to postKey, which first turns modifier flags into key codes and then sends presses
 * and releases in order. Nothing is kept between calls: the connection is looked up each time, and
 * without one the public functions answer false or 0. Requests wait for the server's answer, so
 * errors are taken here.
 */
#include "platform/KeyEventPosting.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace prasket::platform {

namespace {

// XCB allocates replies and errors with malloc, so they have to go back through std::free and not
// delete.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// A reply whose error (a window that went away meanwhile) is taken and dropped here, so that it
// does not reach the application's event queue as a warning.
template <typename Reply, typename Cookie>
ReplyPtr<Reply> replyOf(xcb_connection_t* c, Reply* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                        Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    // Blocks until the server answers. On an error the answer is null, so callers test the pointer
    // before using it.
    Reply* answer = reply(c, cookie, &error);
    std::free(error);
    return owned(answer);
}

xcb_connection_t* connection()
{
    // Null before the application object exists and on platforms other than X11. The connection
    // belongs to Qt and must not be closed here.
    auto* application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return application ? application->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    return screens.rem > 0 ? screens.data->root : XCB_NONE;
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    // The 1 asks only for an existing atom. If no client has created the name, the answer is
    // XCB_NONE, and no window can carry the property.
    auto reply = replyOf(c, xcb_intern_atom_reply, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name));
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

bool isViewable(xcb_connection_t* c, xcb_window_t window)
{
    auto reply = replyOf(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, window));
    // Viewable means that the window and all its ancestors are mapped; a mapped window inside an
    // unmapped one does not count.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

int processOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom)
{
    auto reply = replyOf(c, xcb_get_property_reply, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    // A window without the property replies with format 0. The 0 returned then matches no process,
    // as windowOfProcess refuses identifiers below 1.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) return 0;
    return int(*static_cast<const uint32_t*>(xcb_get_property_value(reply.get())));
}

// Children in stacking order, topmost first.
std::vector<xcb_window_t> childrenTopFirst(xcb_connection_t* c, xcb_window_t window)
{
    auto reply = replyOf(c, xcb_query_tree_reply, xcb_query_tree(c, window));
    if (!reply) return {};
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    // The server lists children from bottom to top, so the range is copied backwards: a, b, c
    // becomes c, b, a.
    return std::vector<xcb_window_t>(std::make_reverse_iterator(children + xcb_query_tree_children_length(reply.get())),
                                     std::make_reverse_iterator(children));
}

bool sendKeyEvent(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, bool press, uint8_t keyCode,
                  uint16_t state)
{
    // A core event is 32 bytes on the wire, which the key event structure is.
    xcb_key_press_event_t event{};
    event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = keyCode;
    event.time = XCB_CURRENT_TIME;
    event.root = root;
    event.event = window;
    event.child = XCB_NONE;
    event.state = state;
    event.same_screen = 1;
    const uint32_t mask = press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
    const xcb_void_cookie_t cookie = xcb_send_event_checked(c, 0, window, mask, reinterpret_cast<const char*>(&event));
    // Waits for the server's verdict, so a window that has gone gives false here and no error
    // event later.
    auto error = owned(xcb_request_check(c, cookie));
    return !error;
}

void pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

bool KeyEventPosting::isAvailable()
{
    return connection() != nullptr;
}

uint32_t KeyEventPosting::windowOfProcess(int processIdentifier)
{
    xcb_connection_t* c = connection();
    if (!c || processIdentifier <= 0) return 0;
    const xcb_atom_t pidAtom = atomNamed(c, "_NET_WM_PID");
    if (pidAtom == XCB_NONE) return 0;
    // Top-levels are children of the root, or one level lower inside a window manager's frame.
    for (const xcb_window_t top : childrenTopFirst(c, rootWindow(c))) {
        // Children of an unviewable window cannot be viewable either, so the whole branch is
        // skipped.
        if (!isViewable(c, top)) continue;
        if (processOf(c, top, pidAtom) == processIdentifier) return top;
        for (const xcb_window_t client : childrenTopFirst(c, top))
            if (processOf(c, client, pidAtom) == processIdentifier && isViewable(c, client)) return client;
    }
    return 0;
}

bool KeyEventPosting::postKey(uint32_t window, uint32_t keyCode, uint32_t modifierFlags)
{
    xcb_connection_t* c = connection();
    // X key codes run from 8 to 255, so the casts to uint8_t below lose nothing.
    if (!c || window == 0 || keyCode < 8 || keyCode > 255) return false;

    struct Modifier {
        uint8_t keyCode;
        uint16_t mask;
    };
    std::vector<Modifier> modifiers;
    if (modifierFlags != 0) {
        auto mapping = replyOf(c, xcb_get_modifier_mapping_reply, xcb_get_modifier_mapping(c));
        if (!mapping) return false;
        const int perModifier = mapping->keycodes_per_modifier;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        for (const KeyModifierKey& entry : kKeyModifierTable) {
            if ((modifierFlags & entry.flag) == 0) continue;
            // The mapping holds one row of perModifier codes for each modifier, with 0 for an
            // unused slot. With 4 codes per row, Control (row 2) starts at index 8. The first code
            // found is enough; a modifier without a key is left out.
            for (int i = 0; i < perModifier; ++i)
                if (const xcb_keycode_t code = codes[entry.modifierIndex * perModifier + i]; code != 0) {
                    modifiers.push_back({code, uint16_t(1u << entry.modifierIndex)});
                    break;
                }
        }
    }

    const xcb_window_t root = rootWindow(c);
    // For Shift and Control the modifier presses carry 0 and 1, the key carries 5, and the
    // modifier releases carry 5 and 4.
    uint16_t state = 0;
    // An event's state is the modifiers held just before it, as the server reports real keys.
    for (const Modifier& modifier : modifiers) {
        if (!sendKeyEvent(c, root, window, true, modifier.keyCode, state)) return false;
        state |= modifier.mask;
    }
    // Flushing before each wait makes sure the events are on their way. The waits separate
    // modifier presses, key press, key release and modifier releases.
    xcb_flush(c);
    pause();
    if (!sendKeyEvent(c, root, window, true, uint8_t(keyCode), state)) return false;
    xcb_flush(c);
    pause();
    // The key press has been sent by now, so failures from here on do not change the result and
    // the remaining releases are still tried.
    sendKeyEvent(c, root, window, false, uint8_t(keyCode), state);
    xcb_flush(c);
    pause();
    // Released in the same order as pressed, so that no modifier stays down at the peer.
    for (const Modifier& modifier : modifiers) {
        sendKeyEvent(c, root, window, false, modifier.keyCode, state);
        state &= uint16_t(~modifier.mask);
    }
    xcb_flush(c);
    return true;
}

}  // namespace prasket::platform
