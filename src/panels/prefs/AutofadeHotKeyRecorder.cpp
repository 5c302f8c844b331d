/*
 * Turns one key press into an X key code with framework modifier flags, and a stored pair back
 * into a sequence Qt can display. A press goes from keyPressEvent through frameworkFlagsFromQt to
 * record, which keeps the pair, shows it and calls the handler. A stored pair goes the other way
 * in showCombination: the X keyboard mapping gives a symbol, the symbol gives a Qt key, and the
 * handler is not called.
 */
#include "panels/prefs/AutofadeHotKeyRecorder.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/HotKeyManager.h"

namespace prasket {

namespace {

using platform::kFrameworkCommand;
using platform::kFrameworkControl;
using platform::kFrameworkOption;
using platform::kFrameworkShift;

// A modifier pressed on its own is only the start of a combination, so keyPressEvent waits for the
// next key. Qt::Key_unknown is listed too, so a key Qt cannot name is swallowed rather than
// recorded.
bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R || key == Qt::Key_unknown;
}

// The first key symbol of an X key code on the display the program runs on; 0 when unknown.
uint32_t keySymbolOfKeyCode(int16_t keyCode)
{
    // The native interface is null when Qt does not run on its X11 platform; the lookup then ends
    // with 0.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || keyCode < 8 || keyCode > 255) return 0;
    const xcb_get_keyboard_mapping_cookie_t cookie = xcb_get_keyboard_mapping(connection, xcb_keycode_t(keyCode), 1);
    // Waiting for the reply is a round trip to the X server. The caller owns the reply, so the
    // symbol is copied out before the free.
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(connection, cookie, nullptr);
    if (!reply) return 0;
    uint32_t symbol = 0;
    if (xcb_get_keyboard_mapping_keysyms_length(reply) > 0) symbol = xcb_get_keyboard_mapping_keysyms(reply)[0];
    std::free(reply);
    return symbol;
}

// The Qt key of the symbols a hot key is made of (printable Latin-1, function and common
// editing keys); Qt::Key_unknown otherwise.
int qtKeyOfSymbol(uint32_t symbol)
{
    // Letters are tested first because the next range contains them too: 0x61 becomes 0x41, which
    // is Qt::Key_A.
    if (symbol >= 0x61 && symbol <= 0x7a) return int(symbol - 0x20);  // a-z: Qt keys are capitals
    if (symbol >= 0x20 && symbol <= 0x7e) return int(symbol);
    // Function keys are consecutive in both numberings: 0xffc0 is 2 past 0xffbe and gives
    // Qt::Key_F3.
    if (symbol >= 0xffbe && symbol <= 0xffe0) return Qt::Key_F1 + int(symbol - 0xffbe);
    switch (symbol) {
        case 0xff08:
            return Qt::Key_Backspace;
        case 0xff09:
            return Qt::Key_Tab;
        case 0xff0d:
            return Qt::Key_Return;
        case 0xff1b:
            return Qt::Key_Escape;
        case 0xff50:
            return Qt::Key_Home;
        case 0xff51:
            return Qt::Key_Left;
        case 0xff52:
            return Qt::Key_Up;
        case 0xff53:
            return Qt::Key_Right;
        case 0xff54:
            return Qt::Key_Down;
        case 0xff55:
            return Qt::Key_PageUp;
        case 0xff56:
            return Qt::Key_PageDown;
        case 0xff57:
            return Qt::Key_End;
        case 0xff63:
            return Qt::Key_Insert;
        case 0xffff:
            return Qt::Key_Delete;
        default:
            return Qt::Key_unknown;
    }
}

}  // namespace

AutofadeHotKeyRecorder::AutofadeHotKeyRecorder(QWidget* parent) : QKeySequenceEdit(parent)
{
    setToolTip(QStringLiteral("Click, then press the key that starts an auto-fade; Backspace clears it"));
}

uint32_t AutofadeHotKeyRecorder::frameworkFlagsFromQt(Qt::KeyboardModifiers modifiers)
{
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= kFrameworkShift;
    if (modifiers & Qt::ControlModifier) flags |= kFrameworkControl;
    if (modifiers & Qt::AltModifier) flags |= kFrameworkOption;
    if (modifiers & Qt::MetaModifier) flags |= kFrameworkCommand;
    return flags;
}

Qt::KeyboardModifiers AutofadeHotKeyRecorder::qtModifiersFromFramework(uint32_t frameworkFlags)
{
    Qt::KeyboardModifiers modifiers;
    if (frameworkFlags & kFrameworkShift) modifiers |= Qt::ShiftModifier;
    if (frameworkFlags & kFrameworkControl) modifiers |= Qt::ControlModifier;
    if (frameworkFlags & kFrameworkOption) modifiers |= Qt::AltModifier;
    if (frameworkFlags & kFrameworkCommand) modifiers |= Qt::MetaModifier;
    return modifiers;
}

void AutofadeHotKeyRecorder::showCombination(int16_t keyCode, uint32_t frameworkFlags)
{
    _keyCode = keyCode;
    _frameworkFlags = keyCode < 0 ? 0 : frameworkFlags;
    if (keyCode < 0) {
        clear();
        return;
    }
    // A key code that leads to no Qt key leaves the field empty, yet the members above still hold
    // the stored pair.
    const int key = qtKeyOfSymbol(keySymbolOfKeyCode(keyCode));
    setKeySequence(key == Qt::Key_unknown
                       ? QKeySequence()
                       : QKeySequence(QKeyCombination(qtModifiersFromFramework(frameworkFlags), Qt::Key(key))));
}

void AutofadeHotKeyRecorder::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (isModifierKey(key)) {
        event->accept();
        return;
    }
    // With the keypad bit removed, Delete on the keypad counts as Delete alone, and the bit stays
    // out of the shown sequence.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && modifiers == Qt::NoModifier) {
        record(-1, 0, QKeySequence());
    } else {
        // X key codes start at 8; a key without one (a synthesized event) cannot be grabbed.
        const auto keyCode = int16_t(event->nativeScanCode());
        if (keyCode < 8) {
            event->ignore();
            return;
        }
        record(keyCode, frameworkFlagsFromQt(modifiers), QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
    }
    event->accept();
    // Giving up the focus ends the recording, so the next key typed does not replace the
    // combination.
    clearFocus();
}

// The base class would use the release to time the end of a multi-key sequence; here a single
// press is already complete.
void AutofadeHotKeyRecorder::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

void AutofadeHotKeyRecorder::record(int16_t keyCode, uint32_t frameworkFlags, const QKeySequence& shown)
{
    // The members are set before the handler runs, so a handler that calls keyCode() or
    // frameworkFlags() reads the new pair.
    _keyCode = keyCode;
    _frameworkFlags = frameworkFlags;
    setKeySequence(shown);
    if (_handler) _handler(keyCode, frameworkFlags);
}

}  // namespace prasket
