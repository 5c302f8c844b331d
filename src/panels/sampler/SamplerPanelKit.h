// Small helpers shared by the sampler's panel, pads and settings pop-up: frames given with y
// growing upward (as the panel's layout is drawn up), the pitch knob's mapping to a play rate,
// and the clipboard documents through which pads and pad settings are copied and pasted.
//
// Clipboard documents are XML whose root element is named like the clipboard type; the XML bytes
// travel wrapped in a keyed archive of one data object under that type's name. Only this program
// reads them back, and what it reads is checked like any outside input: data that does not
// unwrap or parse is ignored.
//
// Main thread only.
#pragma once

#include <QRect>
#include <QString>

#include <memory>

#include <pugixml.hpp>

class QMenu;
class QMouseEvent;

namespace prasket {

// Clipboard and drag types of the sampler.
inline constexpr const char* kSampleSlotPBType = "PrasketSampleSlotPBType";
inline constexpr const char* kSampleSlotDragPBType = "PrasketSampleSlotDragPBType";
inline constexpr const char* kSampleSettingsPBType = "PrasketSampleSettingsPBType";

// A frame at (x, y) from the lower-left corner of a parent `parentHeight` high, in Qt's terms.
inline QRect frameFromBottom(int x, int y, int width, int height, int parentHeight)
{
    return QRect(x, parentHeight - y - height, width, height);
}

// The pitch knob (0..1, 0.5 the middle) spans play rates 0.92 to 1.08.
double playRateForPitch(double normalised);
// The knob position of a play rate, limited to 0..1.
double pitchForPlayRate(double playRate);
// The knob's read-out: the change of speed in percent, "-8.00%" to "8.00%".
QString pitchText(double normalised);

// A right press, or a left press with Meta held (Ctrl stands for the Command key here, so the
// Control-click of the original keyboard is Meta): the press that opens a context menu.
bool isContextClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
// Shows the menu at the press and deletes it; false (and nothing shown) without a menu.
bool showContextMenu(QMenu* menu, const QMouseEvent& press);

// Whether the general clipboard offers the type.
bool clipboardOffers(const char* type);
// Puts the document (its root named `type`) on the general clipboard as the only type.
void putXMLOnClipboard(const char* type, const pugi::xml_document& document);
// The document of the type on the clipboard; none when it is absent or unreadable.
std::unique_ptr<pugi::xml_document> xmlFromClipboard(const char* type);

}  // namespace prasket
