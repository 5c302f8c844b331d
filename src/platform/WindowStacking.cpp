/*
 * Answers which of two top-level windows lies in front by asking the X server, and brings a window
 * to the front through the toolkit. The order question goes first to the window manager's own
 * stacking list; when that list is missing or lacks either window, the order of the root window's
 * children decides. Both sources yield bottom-first lists that one comparison reads, and a failed
 * request yields an empty list, so failure ends as "cannot be told", not as a wrong answer.
 */
#include "platform/WindowStacking.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace prasket::platform {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter.
template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Null without an application object or on a platform other than X11.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t shownWindow(const QWidget& widget)
{
    // handle->handle() is tested before winId(), because winId() would create a missing native
    // window as a side effect.
    const QWindow* handle = widget.windowHandle();
    return handle && handle->isVisible() && handle->handle() ? xcb_window_t(handle->winId())
                                                             : xcb_window_t(XCB_WINDOW_NONE);
}

// The window manager's list of its windows, bottom first; empty without one that keeps it.
std::vector<xcb_window_t> managedStacking(xcb_connection_t* xcb, xcb_window_t root)
{
    static constexpr char kName[] = "_NET_CLIENT_LIST_STACKING";
    // The 1 means "only if it exists": the atom comes back as none when no client has ever named
    // it.
    Owned<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 1, uint16_t(std::strlen(kName)), kName), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return {};
    Owned<xcb_get_property_reply_t> list(
        xcb_get_property_reply(xcb, xcb_get_property(xcb, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr),
        &std::free);
    if (!list || list->format != 32) return {};
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    // The ids lie inside the reply, which is freed on return, so they are copied out. The length
    // is in bytes: 12 bytes make 3 windows.
    return std::vector<xcb_window_t>(windows, windows + xcb_get_property_value_length(list.get()) / 4);
}

// A window's children, bottom first, and its parent.
std::vector<xcb_window_t> children(xcb_connection_t* xcb, xcb_window_t window, xcb_window_t* parent = nullptr)
{
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr), &std::free);
    if (!tree) return {};
    if (parent) *parent = tree->parent;
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

// The child of the root that holds the window: itself, or a window manager's frame around it.
xcb_window_t rootChild(xcb_connection_t* xcb, xcb_window_t root, xcb_window_t window)
{
    // With a frame F between root and window W, the first step moves from W to F and the second
    // finds root as F's parent, so F is returned. A failed query leaves parent at none, which ends
    // the walk.
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE; ++depth) {
        xcb_window_t parent = XCB_WINDOW_NONE;
        children(xcb, window, &parent);
        if (parent == root) return window;
        window = parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<bool> above(const std::vector<xcb_window_t>& bottomFirst, xcb_window_t upper, xcb_window_t lower)
{
    const auto up = std::find(bottomFirst.begin(), bottomFirst.end(), upper);
    const auto low = std::find(bottomFirst.begin(), bottomFirst.end(), lower);
    if (up == bottomFirst.end() || low == bottomFirst.end()) return std::nullopt;
    // In {5, 9, 12}, 12 against 5 compares positions 2 and 0: true. A window against itself gives
    // false.
    return up > low;
}

}  // namespace

std::optional<bool> isWindowAbove(const QWidget& upper, const QWidget& lower)
{
    xcb_connection_t* xcb = connection();
    const xcb_window_t up = shownWindow(*upper.window()), low = shownWindow(*lower.window());
    if (!xcb || up == XCB_WINDOW_NONE || low == XCB_WINDOW_NONE) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
    if (const std::optional<bool> managed = above(managedStacking(xcb, root), up, low)) return managed;
    // Without a window manager's list, the server's own order of the root's children.
    return above(children(xcb, root), rootChild(xcb, root, up), rootChild(xcb, root, low));
}

bool isShownToUser(const QWidget& window)
{
    return window.isVisible() && !window.isMinimized();
}

// Only the minimised bit is cleared, so a maximised window comes back maximised.
void bringToFront(QWidget& window, bool activate)
{
    // show() and raise() leave a minimised window iconic; only a change of its state maps it again.
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    // Showing comes first, since a hidden window may have no native window yet to raise or
    // activate.
    window.show();
    window.raise();
    if (activate) window.activateWindow();
}

}  // namespace prasket::platform
