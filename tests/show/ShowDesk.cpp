/*
 * Finds another program's top-level windows on the X server and plays a user's input to them.
 * Actions by title look the window up afresh among the root's children of the set process, turn a
 * point inside it into a root position and send fake XTest events. Many then ping the program
 * through settle, so that the caller goes on only after the events were read. One connection made
 * by the constructor carries all this, while FrameCounter reads its reports on a second one. The
 * process has to be set before a title can be found.
 */
#include "ShowDesk.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>

// Last: Xlib's macros (None, Bool) would break other headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
// The RandR requests for monitors are sent as the protocol spells them (no client library here).
#include <X11/Xlibint.h>
#include <X11/extensions/randrproto.h>
#undef min  // Xlibint's, in the way of std::min and std::max
#undef max

#include "support/XWindowQueries.h"

namespace prasket::test {

using namespace std::chrono_literals;

// The connection goes to the server that DISPLAY names at this moment, so that server must already
// run; open() tells whether it worked. The error handler is process-wide and so covers
// FrameCounter's connection too.
ShowDesk::ShowDesk() : _display(XOpenDisplay(nullptr))
{
    // The program's windows may go between listing and reading them: the failed call answers.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

ShowDesk::~ShowDesk()
{
    if (_display) XCloseDisplay(_display);
}

// Asks for the version, then the outputs, then sets one monitor per width. SetMonitor has no
// reply, so the result speaks for the first two steps only. Widths 1920 and 1280 give monitors at
// x 0 and x 1920.
bool ShowDesk::splitIntoMonitors(const std::vector<int>& widths)
{
    int opcode = 0, event = 0, error = 0;
    // The server hands out the extension's opcode at run time, and each request below must carry
    // it.
    if (!_display || widths.empty() || !XQueryExtension(_display, RANDR_NAME, &opcode, &event, &error)) return false;
    const Window root = DefaultRootWindow(_display);
    const int height = DisplayHeight(_display, DefaultScreen(_display));
    LockDisplay(_display);
    auto* version = reinterpret_cast<xRRQueryVersionReq*>(_XGetRequest(_display, 0, sz_xRRQueryVersionReq));
    version->reqType = CARD8(opcode);
    version->randrReqType = X_RRQueryVersion;
    version->majorVersion = 1;
    version->minorVersion = 5;
    xRRQueryVersionReply versionReply;
    // The reply's fields are read only if it arrived: 1.4 fails, 1.5 and 2.0 pass.
    bool fine = _XReply(_display, reinterpret_cast<xReply*>(&versionReply), 0, xTrue) &&
                (versionReply.majorVersion > 1 || versionReply.minorVersion >= 5);
    // The outputs go to the first monitor, so that the server lists no monitor of its own for them.
    std::vector<CARD32> outputs;
    if (fine) {
        auto* resources = reinterpret_cast<xRRGetScreenResourcesCurrentReq*>(
            _XGetRequest(_display, 0, sz_xRRGetScreenResourcesCurrentReq));
        resources->reqType = CARD8(opcode);
        resources->randrReqType = X_RRGetScreenResourcesCurrent;
        resources->window = CARD32(root);
        xRRGetScreenResourcesCurrentReply reply;
        // xFalse leaves the reply's variable part on the connection; it has to be read in full
        // before the next reply can be understood.
        fine = _XReply(_display, reinterpret_cast<xReply*>(&reply), 0, xFalse);
        if (fine) {
            // The length counts 4-byte units. CRTCs come first and outputs follow: with 2 CRTCs
            // and 3 outputs, items 2 to 4 are taken. The min calls keep both ends inside the body.
            std::vector<CARD32> body(reply.length);
            _XRead(_display, reinterpret_cast<char*>(body.data()), long(reply.length) * 4);
            outputs.assign(body.begin() + std::min<size_t>(reply.nCrtcs, body.size()),
                           body.begin() + std::min<size_t>(size_t(reply.nCrtcs) + reply.nOutputs, body.size()));
        }
    }
    int x = 0;
    for (size_t index = 0; fine && index < widths.size(); ++index) {
        const std::string name = "prasket-" + std::to_string(index);
        const CARD16 count = index == 0 ? CARD16(outputs.size()) : 0;
        // XInternAtom takes the display lock itself and sends a request of its own, so it runs
        // unlocked and before the monitor's request is begun in the buffer.
        UnlockDisplay(_display);
        const Atom atom = XInternAtom(_display, name.c_str(), False);
        LockDisplay(_display);
        auto* request = reinterpret_cast<xRRSetMonitorReq*>(_XGetRequest(_display, 0, sz_xRRSetMonitorReq));
        request->reqType = CARD8(opcode);
        request->randrReqType = X_RRSetMonitor;
        // Also in 4-byte units: _XGetRequest has counted the fixed part, and each output id adds
        // one.
        request->length += count;
        request->window = CARD32(root);
        request->monitor = xRRMonitorInfo{};
        request->monitor.name = CARD32(atom);
        request->monitor.primary = index == 0;
        request->monitor.automatic = xFalse;
        request->monitor.noutput = count;
        request->monitor.x = INT16(x);
        request->monitor.y = 0;
        request->monitor.width = CARD16(widths[index]);
        request->monitor.height = CARD16(height);
        // 254/960 is 25.4 mm over 96 dots, a screen of 96 dpi: 1920 pixels give 508 mm.
        request->monitor.widthInMillimeters = CARD32(widths[index] * 254 / 960);
        request->monitor.heightInMillimeters = CARD32(height * 254 / 960);
        if (count) {
            const std::vector<long> listed(outputs.begin(), outputs.end());  // Xlib's 32-bit items are longs
            Data32(_display, listed.data(), long(count) * 4);
        }
        x += widths[index];
    }
    UnlockDisplay(_display);
    // Waits until the server has handled the monitor requests, so that a program started next
    // finds the monitors in place.
    XSync(_display, False);
    return fine;
}

std::string ShowDesk::name(unsigned long window)
{
    return test::windowTitle(_display, window);
}

long ShowDesk::processOf(unsigned long window)
{
    return test::windowProcess(_display, window);
}

// Keeps the root's stacking order, bottom first, which isAbove depends on. Unmapped windows are
// listed too, with mapped false.
std::vector<std::pair<std::string, ShownWindow>> ShowDesk::shownWindows()
{
    std::vector<std::pair<std::string, ShownWindow>> shown;
    XSync(_display, False);
    Window root = DefaultRootWindow(_display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(_display, root, &root, &parent, &children, &count)) return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window that went away since the listing fails here and is left out. Positions are
        // relative to the parent, here the root, so pointAt can add to them directly.
        if (processOf(children[i]) != _pid || !XGetWindowAttributes(_display, children[i], &attributes)) continue;
        shown.emplace_back(name(children[i]),
                           ShownWindow{children[i], attributes.x, attributes.y, attributes.width, attributes.height,
                                       attributes.map_state == IsViewable, attributes.override_redirect != 0});
    }
    if (children) XFree(children);
    return shown;
}

// Of equally wide windows the lowest in the stack wins, since only a greater width replaces the
// one found. The window may be unmapped, so callers that need it on screen check that.
std::optional<ShownWindow> ShowDesk::window(const std::string& title)
{
    std::optional<ShownWindow> found;
    for (const auto& [shownTitle, shown] : shownWindows())
        if (shownTitle == title && (!found || shown.width > found->width)) found = shown;
    return found;
}

bool ShowDesk::waitFor(const std::string& title, bool mapped, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto seen = window(title);
        // A missing window counts as not mapped, so waiting for false also succeeds when the
        // program has destroyed it.
        if (seen ? seen->mapped == mapped : !mapped) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::vector<unsigned long> ShowDesk::shownPopUps()
{
    std::vector<unsigned long> popUps;
    for (const auto& [title, window] : shownWindows())
        if (window.mapped && window.popUp) popUps.push_back(window.id);
    return popUps;
}

// Any pop-up whose id is not in `before` counts as the new one. The list is read before the
// deadline is checked, so it is looked at once at least.
bool ShowDesk::waitForNewPopUp(const std::vector<unsigned long>& before, const std::string& settleTitle)
{
    // Sanitizer builds open a menu many times slower than a performer's machine.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        const auto now = shownPopUps();
        if (std::any_of(now.begin(), now.end(),
                        [&](unsigned long id) { return std::find(before.begin(), before.end(), id) == before.end(); }))
            return settle(settleTitle);
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

bool ShowDesk::openMenu(const std::string& title, int x, int y)
{
    // Taken before the click; a menu that opened earlier than the snapshot would be taken for an
    // old one and waited for in vain.
    const auto before = shownPopUps();
    return click(title, x, y) && waitForNewPopUp(before, title);
}

bool ShowDesk::openMenuIn(const ShownWindow& window, int x, int y, const std::string& settleTitle)
{
    const auto before = shownPopUps();
    // clickIn does not wait for the program; the settle at the end of waitForNewPopUp does.
    clickIn(window, x, y);
    return waitForNewPopUp(before, settleTitle);
}

// Leaves rootX and rootY alone when it answers false. For a window at 100,50 the point 26,30
// becomes 126,80. The point is not held to the window's size.
bool ShowDesk::pointAt(const std::string& title, int x, int y, int& rootX, int& rootY)
{
    const auto shown = window(title);
    if (!shown || !shown->mapped) return false;
    rootX = shown->x + x;
    rootY = shown->y + y;
    return true;
}

void ShowDesk::moveTo(int rootX, int rootY)
{
    // Screen -1 means the one the pointer is on. XSync only assures that the server has the
    // motion; the pause gives the program time to see it before the next event.
    XTestFakeMotionEvent(_display, -1, rootX, rootY, 0);
    XSync(_display, False);
    std::this_thread::sleep_for(40ms);
}

// Since settle looks the title up again, a click that makes its window disappear answers false.
bool ShowDesk::click(const std::string& title, int x, int y, bool alt, int button)
{
    int rootX = 0, rootY = 0;
    if (!pointAt(title, x, y, rootX, rootY)) return false;
    moveTo(rootX, rootY);
    const KeyCode altKey = XKeysymToKeycode(_display, XK_Alt_L);
    // Alt goes down before the button and up after it, so that both the press and the release
    // carry the modifier.
    if (alt) XTestFakeKeyEvent(_display, altKey, True, 0);
    XTestFakeButtonEvent(_display, unsigned(button), True, 0);
    XSync(_display, False);
    std::this_thread::sleep_for(60ms);
    XTestFakeButtonEvent(_display, unsigned(button), False, 0);
    if (alt) XTestFakeKeyEvent(_display, altKey, False, 0);
    XSync(_display, False);
    return settle(title);
}

bool ShowDesk::raise(const std::string& title)
{
    const auto shown = window(title);
    if (!shown || !shown->mapped) return false;
    XRaiseWindow(_display, shown->id);
    XSync(_display, False);
    return settle(title);
}

// Width and height must be above zero: X refuses a zero size, and the error handler keeps that
// quiet.
bool ShowDesk::resize(const std::string& title, int width, int height)
{
    const auto shown = window(title);
    if (!shown || !shown->mapped) return false;
    XResizeWindow(_display, shown->id, unsigned(width), unsigned(height));
    XSync(_display, False);
    return true;
}

bool ShowDesk::isAbove(const std::string& upperTitle, const std::string& lowerTitle)
{
    // Titles can be shared, so each is first resolved to one id, and the ids are then sought in a
    // second listing. A window gone in between keeps index -1 and the answer is false, as it is
    // when both titles give the same window.
    const auto upper = window(upperTitle), lower = window(lowerTitle);
    if (!upper || !lower) return false;
    // shownWindows lists the root's children bottom first.
    long upperIndex = -1, lowerIndex = -1, index = 0;
    for (const auto& [title, shown] : shownWindows()) {
        if (shown.id == upper->id) upperIndex = index;
        if (shown.id == lower->id) lowerIndex = index;
        ++index;
    }
    return upperIndex >= 0 && lowerIndex >= 0 && upperIndex > lowerIndex;
}

// Uses the position stored in `window`, so a window that moved since it was looked up is missed.
// It neither checks that the window is mapped nor waits for the program.
void ShowDesk::clickIn(const ShownWindow& window, int x, int y)
{
    moveTo(window.x + x, window.y + y);
    XTestFakeButtonEvent(_display, 1, True, 0);
    XSync(_display, False);
    std::this_thread::sleep_for(60ms);
    XTestFakeButtonEvent(_display, 1, False, 0);
    XSync(_display, False);
}

bool ShowDesk::drag(const std::string& fromTitle, int fromX, int fromY, const std::string& toTitle, int toX, int toY)
{
    int startX = 0, startY = 0, endX = 0, endY = 0;
    // Both ends are resolved before the press, so a missing target never leaves the button held
    // down.
    if (!pointAt(fromTitle, fromX, fromY, startX, startY) || !pointAt(toTitle, toX, toY, endX, endY)) return false;
    moveTo(startX, startY);
    XTestFakeButtonEvent(_display, 1, True, 0);
    XSync(_display, False);
    std::this_thread::sleep_for(150ms);
    constexpr int kSteps = 25;
    // Multiplying before dividing spreads the rounding and lands the last step exactly on the end:
    // from 100 to 200 the first step is 104 and the 25th is 200.
    for (int step = 1; step <= kSteps; ++step)
        moveTo(startX + (endX - startX) * step / kSteps, startY + (endY - startY) * step / kSteps);
    // The drag's own loop takes the last position before the release.
    for (int wiggle = 0; wiggle < 4; ++wiggle)
        moveTo(endX + (wiggle % 2), endY);
    // The last wiggle left the pointer at endX + 1, and the release happens there.
    std::this_thread::sleep_for(200ms);
    XTestFakeButtonEvent(_display, 1, False, 0);
    XSync(_display, False);
    return settle(toTitle);
}

bool ShowDesk::typeControlKey(const std::string& title, unsigned long keysym, bool settleAfter)
{
    const auto shown = window(title);
    // X refuses the focus to a window that is not viewable, so an unmapped one ends here.
    if (!shown || !shown->mapped) return false;
    XSetInputFocus(_display, shown->id, RevertToParent, CurrentTime);
    XSync(_display, False);
    settle(title);  // the program sees its window become active
    const KeyCode control = XKeysymToKeycode(_display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(_display, KeySym(keysym));
    XTestFakeKeyEvent(_display, control, True, 0);
    XTestFakeKeyEvent(_display, code, True, 0);
    XTestFakeKeyEvent(_display, code, False, 0);
    XTestFakeKeyEvent(_display, control, False, 0);
    XSync(_display, False);
    // Without settleAfter no ping is sent, as a program that is ending could not answer it.
    return !settleAfter || settle(title);
}

// Only the key itself is pressed, without modifiers, so a keysym from a shifted level types the
// key's plain one. The pause lets a menu act on one key before the next.
void ShowDesk::typeKeys(const std::vector<unsigned long>& keysyms)
{
    for (const unsigned long keysym : keysyms) {
        const KeyCode code = XKeysymToKeycode(_display, KeySym(keysym));
        XTestFakeKeyEvent(_display, code, True, 0);
        XTestFakeKeyEvent(_display, code, False, 0);
        XSync(_display, False);
        std::this_thread::sleep_for(80ms);
    }
}

void ShowDesk::typeText(const std::string& text, bool selectAll)
{
    const KeyCode control = XKeysymToKeycode(_display, XK_Control_L), shift = XKeysymToKeycode(_display, XK_Shift_L);
    if (selectAll) {
        const KeyCode a = XKeysymToKeycode(_display, XK_a);
        XTestFakeKeyEvent(_display, control, True, 0);
        XTestFakeKeyEvent(_display, a, True, 0);
        XTestFakeKeyEvent(_display, a, False, 0);
        XTestFakeKeyEvent(_display, control, False, 0);
        XSync(_display, False);
        std::this_thread::sleep_for(80ms);
    }
    for (const char character : text) {
        // Printable ASCII characters are their own keysyms; Shift when the key's plain level differs.
        const KeySym keysym = KeySym(static_cast<unsigned char>(character));
        const KeyCode code = XKeysymToKeycode(_display, keysym);
        // Zero means that no key on the keyboard map gives this character; it is left out and the
        // rest is still typed.
        if (!code) continue;
        // For 'A' the plain level is 'a', which differs, so Shift is held; for 'a' it is equal and
        // the key goes alone.
        const bool shifted = XkbKeycodeToKeysym(_display, code, 0, 0) != keysym;
        if (shifted) XTestFakeKeyEvent(_display, shift, True, 0);
        XTestFakeKeyEvent(_display, code, True, 0);
        XTestFakeKeyEvent(_display, code, False, 0);
        if (shifted) XTestFakeKeyEvent(_display, shift, False, 0);
        XSync(_display, False);
        std::this_thread::sleep_for(20ms);
    }
}

// Reads the root window, so whatever covers the point is what gets measured. A point off the
// screen makes XGetImage fail and gives -1, which no colour can equal because only 24 bits are
// kept.
long ShowDesk::pixel(const std::string& title, int x, int y)
{
    int rootX = 0, rootY = 0;
    if (!pointAt(title, x, y, rootX, rootY)) return -1;
    XImage* image = XGetImage(_display, DefaultRootWindow(_display), rootX, rootY, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    const long colour = long(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return colour;
}

// The window need not be mapped, only exist. Each of the two pings has its own limit of 60
// seconds.
bool ShowDesk::settle(const std::string& title)
{
    const auto shown = window(title);
    if (!shown) return false;
    // Two rounds: the second answer comes from a later pass of the program's event loop.
    for (int round = 0; round < 2; ++round)
        if (!test::pingWindow(_display, shown->id, 60s)) return false;
    return true;
}

// Plays the source's side of XDND: own the selection, send Enter and Position, wait for the
// target's Status, then send Drop or Leave. Requests for the data are served all the while, and
// only a Finished message leads to true.
bool ShowDesk::dropFiles(const std::string& title, int x, int y, const std::vector<std::string>& paths)
{
    int rootX = 0, rootY = 0;
    const auto target = window(title);
    if (!target || !pointAt(title, x, y, rootX, rootY)) return false;
    const auto atom = [&](const char* name) { return XInternAtom(_display, name, False); };
    const Atom uriList = atom("text/uri-list"), selection = atom("XdndSelection");
    std::string uris;
    for (const auto& path : paths)
        uris += "file://" + path + "\r\n";

    // Never mapped: it exists to own the selection and to be the address to which the target sends
    // Status and Finished.
    const Window source = XCreateSimpleWindow(_display, DefaultRootWindow(_display), 0, 0, 1, 1, 0, 0, 0);
    // Owned before Enter goes out, because the target may ask for the data as soon as it hears of
    // the drag.
    XSetSelectionOwner(_display, selection, source, CurrentTime);
    moveTo(rootX, rootY);
    const auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target->id;
        event.xclient.message_type = atom(message);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(source);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(_display, target->id, False, NoEventMask, &event);
        XFlush(_display);
    };
    // The top byte holds the protocol version, 5. The low bit stays 0, which says that the offered
    // types all fit in this message.
    send("XdndEnter", 5L << 24, long(uriList), 0, 0);
    // Root coordinates share one value, x in the upper half: 300,200 is sent as 300 * 65536 + 200.
    send("XdndPosition", 0, (long(rootX) << 16) | rootY, CurrentTime, long(atom("XdndActionCopy")));

    enum class Stage { Position, Dropped, Finished, Refused } stage = Stage::Position;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (stage == Stage::Position || stage == Stage::Dropped) {
        if (std::chrono::steady_clock::now() > deadline) break;
        // XNextEvent would block on an empty queue and the deadline would never be looked at.
        if (!XPending(_display)) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        XEvent event;
        XNextEvent(_display, &event);
        if (event.type == SelectionRequest) {
            // The target reads the dragged files while the pointer moves and again at the drop.
            XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // Property 0 tells the requestor that the conversion was refused. Unknown targets keep
            // it, so they too get an answer.
            reply.xselection.property = 0;
            if (request.target == uriList) {
                // The data must be on the requestor's window before the notify below announces it.
                XChangeProperty(_display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris.data()), int(uris.size()));
                reply.xselection.property = request.property;
            } else if (request.target == atom("TARGETS")) {
                // Xlib takes format 32 items as longs, which is what an Atom is, so the array can
                // be passed as it stands.
                const Atom targets[] = {uriList, atom("TARGETS")};
                XChangeProperty(_display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets), 2);
                reply.xselection.property = request.property;
            }
            XSendEvent(_display, request.requestor, False, NoEventMask, &reply);
            XFlush(_display);
        } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
            // Only the first Status decides; later ones are passed over, so that Drop or Leave
            // goes out once.
            if (stage != Stage::Position) continue;
            // Bit 0 says whether the target accepts a drop at this point.
            if (event.xclient.data.l[1] & 1) {
                send("XdndDrop", 0, CurrentTime, 0, 0);
                stage = Stage::Dropped;
            } else {
                send("XdndLeave", 0, 0, 0, 0);
                stage = Stage::Refused;
            }
        } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) {
            stage = Stage::Finished;
        }
    }
    // Destroying the window also ends its ownership of the selection.
    XDestroyWindow(_display, source);
    XSync(_display, False);
    return stage == Stage::Finished && settle(title);
}

ShowDesk::FrameCounter::~FrameCounter()
{
    if (_display) XCloseDisplay(_display);
}

// Watches the window and the descendants it has now; children made later are not counted.
bool ShowDesk::FrameCounter::start(ShowDesk& desk, const std::string& title)
{
    const auto shown = desk.window(title);
    if (!shown) return false;
    // A connection of its own: the reports are read without taking the desk's other events.
    if (!_display) _display = XOpenDisplay(nullptr);
    int errorBase = 0;
    if (!_display || !XDamageQueryExtension(_display, &_eventBase, &errorBase)) return false;
    std::vector<Window> windows{shown->id};
    // The list grows while it is walked, which reaches children of children. An index is used
    // because insert may move the elements.
    for (size_t i = 0; i < windows.size(); ++i) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(_display, windows[i], &root, &parent, &children, &count))
            windows.insert(windows.end(), children, children + count);
        if (children) XFree(children);
    }
    // NonEmpty reports once when the damage goes from none to some, then stays silent until it is
    // subtracted, which poll does.
    for (Window window : windows)
        _damages.emplace_back(XDamageCreate(_display, window, XDamageReportNonEmpty), 0);
    XSync(_display, False);
    return true;
}

// Without a connection it still sleeps until the given time, so the caller's timing holds.
// Drawings between two calls merge into one report, so the whole measured span should be spent in
// here.
void ShowDesk::FrameCounter::poll(std::chrono::steady_clock::time_point until)
{
    if (!_display) return std::this_thread::sleep_until(until);
    for (;;) {
        // Time is checked only when the queue is empty, so reports already received are counted
        // even after `until`.
        if (XPending(_display) == 0) {
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= 0s) break;
            // The wait is rounded up: 0.4 ms left becomes 1, where 0 would spin.
            pollfd connection{ConnectionNumber(_display), POLLIN, 0};
            ::poll(&connection, 1, int(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
            continue;
        }
        XEvent event;
        XNextEvent(_display, &event);
        if (event.type != _eventBase + XDamageNotify) continue;
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        for (auto& [damage, reports] : _damages)
            if (damage == notify.damage) {
                ++reports;
                // Emptied, so that the next drawing reports again.
                XDamageSubtract(_display, damage, 0, 0);
            }
        // Sends the subtraction at once; until the server has it, new drawing raises no report.
        XFlush(_display);
    }
}

// The maximum and not the sum, since one picture may be reported for a window and again for its
// parent. Counts of 3, 60 and 0 give 60; with nothing watched it is 0.
long ShowDesk::FrameCounter::frames() const
{
    long most = 0;
    for (const auto& [damage, reports] : _damages)
        most = std::max(most, reports);
    return most;
}

}  // namespace prasket::test
