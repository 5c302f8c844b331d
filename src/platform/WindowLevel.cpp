#include "platform/WindowLevel.h"

#include "platform/DirectChild.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace prasket::platform {

namespace {

constexpr const char* kAboveProperty = "prasketAboveOthers";

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* xcb, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(xcb, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(xcb, cookie, nullptr),
                                                                         &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window manager's request for a mapped window (EWMH): add or remove the state above.
void askWindowManager(QWindow& handle, bool above)
{
    xcb_connection_t* xcb = connection();
    if (!xcb || !handle.handle() || !handle.isVisible()) return;
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    if (!setup) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(handle.winId());
    event.type = atom(xcb, "_NET_WM_STATE");
    event.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.data.data32[1] = atom(xcb, "_NET_WM_STATE_ABOVE");
    event.data.data32[3] = 1;  // a normal application
    xcb_send_event(xcb, 0, xcb_setup_roots_iterator(setup).data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(xcb);
}

// The toolkit writes a window's state anew from its own flags when it maps the window; the level
// is asked again once the window is shown.
class LevelKeeper : public QObject {
public:
    explicit LevelKeeper(QWindow& handle) : QObject(&handle), _handle(handle) { handle.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &_handle && event->type() == QEvent::Expose && _handle.isExposed()) {
            const QVariant above = _handle.property(kAboveProperty);
            if (above.isValid() && above.toBool() != _handle.flags().testFlag(Qt::WindowStaysOnTopHint))
                askWindowManager(_handle, above.toBool());
        }
        return false;
    }

private:
    QWindow& _handle;
};

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// A window property's first 32-bit value, or none.
std::optional<uint32_t> windowProperty(xcb_connection_t* xcb, xcb_window_t window, xcb_atom_t property)
{
    Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(xcb, xcb_get_property(xcb, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// The windows kept in front, restacked on the X server while no window manager keeps levels.
class FrontKeeper : public QObject {
public:
    static FrontKeeper& instance()
    {
        static QPointer<FrontKeeper> keeper;
        if (!keeper) {
            keeper = new FrontKeeper();
            keeper->setParent(qGuiApp);
            qGuiApp->installEventFilter(keeper);
        }
        return *keeper;
    }

    void keep(QWindow& window, bool inFront)
    {
        std::erase_if(_windows, [&](const QPointer<QWindow>& kept) { return !kept || kept == &window; });
        if (inFront) _windows.emplace_back(&window);
        if (inFront) restack();
    }
    bool keeps(const QWindow& window) const
    {
        return std::any_of(_windows.begin(), _windows.end(),
                           [&](const QPointer<QWindow>& kept) { return kept == &window; });
    }

    // Puts the kept windows in front of all others, the last kept frontmost.
    void restack()
    {
        _restackQueued = false;
        xcb_connection_t* xcb = connection();
        if (!xcb || _windows.empty() || windowManagerRuns()) return;
        for (const QPointer<QWindow>& window : _windows) {
            if (!window || !window->handle() || !window->isVisible()) continue;
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(xcb, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
        xcb_flush(xcb);
    }

protected:
    // A top-level window shown or raised goes in front of the others: the kept ones are put back
    // in front of it once it is (the show maps it now, so a queued restack comes after the map).
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::ZOrderChange) return false;
        if (_windows.empty() || _restackQueued || !comesInFront(*watched)) return false;
        _restackQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { restack(); }, Qt::QueuedConnection);
        return false;
    }

private:
    FrontKeeper() = default;

    static bool comesInFront(const QObject& object)
    {
        Qt::WindowType type = Qt::Widget;
        if (const auto* widget = qobject_cast<const QWidget*>(&object)) {
            if (!widget->isWindow()) return false;
            type = widget->windowType();
        } else if (const auto* window = qobject_cast<const QWindow*>(&object)) {
            if (!window->isTopLevel()) return false;
            type = window->type();
        } else {
            return false;
        }
        // A dialog waits for the performer's answer: it stays in front until the next window.
        return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::Dialog &&
               type != Qt::Sheet;
    }

    std::vector<QPointer<QWindow>> _windows;
    bool _restackQueued = false;
};

}  // namespace

bool windowManagerRuns()
{
    // A compliant window manager names its check window on the root, and the check window names
    // itself; a property left behind by one that has quit names a window that is gone.
    xcb_connection_t* xcb = connection();
    if (!xcb) return false;
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    if (!setup) return false;
    const xcb_atom_t check = atom(xcb, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return false;
    const std::optional<uint32_t> named = windowProperty(xcb, xcb_setup_roots_iterator(setup).data->root, check);
    return named && windowProperty(xcb, xcb_window_t(*named), check) == named;
}

void setWindowInFront(QWidget& window, bool inFront)
{
    if (inFront) window.winId();  // the native window, to restack
    QWindow* handle = window.windowHandle();
    if (!handle || !qGuiApp) return;
    if (!inFront && !FrontKeeper::instance().keeps(*handle)) return;
    FrontKeeper::instance().keep(*handle, inFront);
}

bool isWindowInFront(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && qGuiApp && FrontKeeper::instance().keeps(*handle);
}

bool isWindowAboveOthers(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    const QVariant above = handle ? handle->property(kAboveProperty) : QVariant();
    return above.isValid() ? above.toBool() : window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void setWindowAboveOthers(QWidget& window, bool aboveOthers)
{
    QWindow* handle = window.windowHandle();
    if (!handle || !handle->handle()) {
        // No native window yet: it is made at this level.
        window.setWindowFlag(Qt::WindowStaysOnTopHint, aboveOthers);
        return;
    }
    if (isWindowAboveOthers(window) == aboveOthers) return;
    if (!directChildOfClass<LevelKeeper>(*handle)) new LevelKeeper(*handle);
    handle->setProperty(kAboveProperty, aboveOthers);
    askWindowManager(*handle, aboveOthers);
}

}  // namespace prasket::platform
