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

bool isAboveOthers(const QWindow& handle)
{
    const QVariant above = handle.property(kAboveProperty);
    return above.isValid() ? above.toBool() : handle.flags().testFlag(Qt::WindowStaysOnTopHint);
}

// The level of a window that has its native window: asked of the window manager now when the
// window is shown, else once it is.
void setLevel(QWindow& handle, bool aboveOthers)
{
    if (isAboveOthers(handle) == aboveOthers) return;
    if (!directChildOfClass<LevelKeeper>(handle)) new LevelKeeper(handle);
    handle.setProperty(kAboveProperty, aboveOthers);
    askWindowManager(handle, aboveOthers);
}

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

constexpr const char* kLentParentProperty = "prasketTransientForFront";
constexpr const char* kRaisedQuestionProperty = "prasketQuestionAboveFront";

// The windows kept in front, restacked on the X server while no window manager keeps levels; and
// the questions over them. A question (a dialog: the quit question, an alert) takes the keyboard
// and waits for its answer, so it must be seen: while a window is kept in front, each question
// shown lies over it. A window manager is asked to keep it above, as a transient of the front
// window when it belongs to no window (a window manager keeps a full-screen window's transients
// over it); on a bare server it is restacked over the kept windows each time they are.
class FrontKeeper : public QObject {
public:
    static FrontKeeper& instance()
    {
        static QPointer<FrontKeeper> keeper;
        if (!keeper) {
            keeper = new FrontKeeper();
            keeper->setParent(qGuiApp);
            qGuiApp->installEventFilter(keeper);
            // Questions already open when the first window is kept in front.
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (isQuestion(*window) && window->isVisible()) keeper->_questions.emplace_back(window);
        }
        return *keeper;
    }

    void keep(QWindow& window, bool inFront)
    {
        std::erase_if(_windows, [&](const QPointer<QWindow>& kept) { return !kept || kept == &window; });
        if (inFront) _windows.emplace_back(&window);
        for (const QPointer<QWindow>& question : _questions)
            if (question && question->isVisible()) placeQuestion(*question);
        if (inFront) restack();
    }
    bool keeps(const QWindow& window) const
    {
        return std::any_of(_windows.begin(), _windows.end(),
                           [&](const QPointer<QWindow>& kept) { return kept == &window; });
    }

    // Puts the kept windows in front of all others, the last kept frontmost, and the open
    // questions over them in the order they were shown.
    void restack()
    {
        _restackQueued = false;
        xcb_connection_t* xcb = connection();
        if (!xcb || _windows.empty() || windowManagerRuns()) return;
        for (const std::vector<QPointer<QWindow>>* windows : {&_windows, &_questions}) {
            for (const QPointer<QWindow>& window : *windows) {
                if (!window || !window->handle() || !window->isVisible()) continue;
                const uint32_t above = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(xcb, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
            }
        }
        xcb_flush(xcb);
    }

protected:
    // A top-level window shown or raised goes in front of the others: the kept ones are put back
    // in front of it once it is (the show maps it now, so a queued restack comes after the map).
    // A question is placed as its show begins, before the toolkit maps it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && isQuestion(*window)) {
                std::erase_if(_questions, [&](const QPointer<QWindow>& open) { return !open || open == window; });
                if (event->type() == QEvent::Hide) return false;
                _questions.emplace_back(window);
                placeQuestion(*window);
                return false;
            }
        }
        if (event->type() != QEvent::Show && event->type() != QEvent::ZOrderChange) return false;
        if (_windows.empty() || _restackQueued || !comesInFront(*watched)) return false;
        _restackQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { restack(); }, Qt::QueuedConnection);
        return false;
    }

private:
    FrontKeeper() = default;

    static bool isQuestion(const QWindow& window)
    {
        return window.isTopLevel() && (window.type() == Qt::Dialog || window.type() == Qt::Sheet);
    }

    QWindow* frontWindow() const
    {
        for (auto kept = _windows.rbegin(); kept != _windows.rend(); ++kept)
            if (*kept && (*kept)->isVisible()) return kept->data();
        return nullptr;
    }

    // Above the front window while there is one; back at its own level and owner once there is
    // none (a question shown again later belongs where it did before).
    void placeQuestion(QWindow& question)
    {
        QWindow* front = frontWindow();
        if (front && front != &question) {
            // A window-modal question blocks its owner: it keeps the one it has.
            if (!question.transientParent() && question.modality() != Qt::WindowModal) {
                question.setTransientParent(front);
                question.setProperty(kLentParentProperty, true);
            }
            if (!isAboveOthers(question)) {
                question.setProperty(kRaisedQuestionProperty, true);
                setLevel(question, true);
            }
            return;
        }
        if (question.property(kLentParentProperty).toBool()) {
            question.setTransientParent(nullptr);
            question.setProperty(kLentParentProperty, QVariant());
        }
        if (question.property(kRaisedQuestionProperty).toBool()) {
            question.setProperty(kRaisedQuestionProperty, QVariant());
            setLevel(question, false);
        }
    }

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
        // A dialog waits for the performer's answer: it stays in front (see placeQuestion).
        return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::Dialog &&
               type != Qt::Sheet;
    }

    std::vector<QPointer<QWindow>> _windows;
    std::vector<QPointer<QWindow>> _questions;  // open ones, in the order they were shown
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
    setLevel(*handle, aboveOthers);
}

}  // namespace prasket::platform
