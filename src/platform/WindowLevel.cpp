#include "platform/WindowLevel.h"

#include "platform/DirectChild.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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

}  // namespace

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
