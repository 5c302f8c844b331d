// NSCustomPopUpButton: the program's menu control (effect, blend-mode, control-source and
// transition pop-ups, the DJ-software and output-screen pop-ups, the sampler's and mapping
// views' pop-ups). A click opens its menu; choosing an item selects it, writes the normalised
// selection into the button's control and sends the action. The current theme draws it; the
// cell holds the display options (abbreviated, recessed, title only) and display titles per
// item tag.
//
// The view is not flipped (y up). Main thread only; the render thread reads a pop-up's
// selection through a SAFEPopUpButton mirror instead.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ActionObject.h"
#include "ui/MappableControl.h"

namespace prasket {

struct PopUpItem {
    QString title;
    int32_t tag = 0;
    bool isSeparator = false;
};

class NSCustomPopUpButtonCell {
public:
    bool isAbbreviated() const { return _abbreviated; }
    void setAbbreviated(bool abbreviated) { _abbreviated = abbreviated; }
    bool isRecessed() const { return _recessed; }
    void setRecessed(bool recessed) { _recessed = recessed; }
    bool displayOnlyTitle() const { return _displayOnlyTitle; }
    void setDisplayOnlyTitle(bool displayOnlyTitle) { _displayOnlyTitle = displayOnlyTitle; }
    // A title too long for the button is drawn in a smaller font rather than cut off.
    bool shrinksTitleToFit() const { return _shrinksTitleToFit; }
    void setShrinksTitleToFit(bool shrinks) { _shrinksTitleToFit = shrinks; }
    // Item titles shown as unavailable in the menu; none clears them.
    void setDisabledTitles(std::optional<QStringList> titles) { _disabledItemTitles = std::move(titles); }
    const std::optional<QStringList>& disabledTitles() const { return _disabledItemTitles; }
    // The title shown instead of an item's own while that item is selected.
    void mapTitleToTag(const QString& title, int32_t tag) { _itemTitleMap[tag] = title; }
    std::optional<QString> mappedTitleForTag(int32_t tag) const;
    double radius() const { return _radius; }

private:
    std::optional<QStringList> _disabledItemTitles;
    std::map<int32_t, QString> _itemTitleMap;
    double _radius = 4.0;
    bool _abbreviated = false;
    bool _recessed = false;
    bool _displayOnlyTitle = false;
    bool _shrinksTitleToFit = false;
};

class NSCustomPopUpButton : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<NSCustomPopUpButton>>;

    explicit NSCustomPopUpButton(const QRect& frame, QWidget* parent = nullptr);
    ~NSCustomPopUpButton() override;

    // Items. Adding the first selectable item selects it.
    void addItem(const QString& title, int32_t tag);
    void addSeparator();
    void removeAllItems();
    int numberOfItems() const { return static_cast<int>(_items.size()); }
    const std::vector<PopUpItem>& items() const { return _items; }
    // -1 when nothing is selected.
    int indexOfSelectedItem() const { return _selectedIndex; }
    // An index outside the items selects nothing; a separator's index leaves the selection.
    void selectItemAtIndex(int index);
    // False when no item carries the tag.
    bool selectItemWithTag(int32_t tag);
    std::optional<int32_t> selectedTag() const;
    QString titleOfSelectedItem() const;
    // The title the theme shows: the mapped title for the selected tag or the item's own,
    // only its first character when abbreviated.
    QString displayTitle() const;
    // The width the themes leave the title between the button's edge and its arrows.
    double titleRoom() const { return width() - 12.0; }
    // The theme's title font, or with shrinksTitleToFit the largest smaller size down to
    // kSmallestTitleSize that holds the whole title in titleRoom.
    QFont titleFont(const QFont& themeFont) const;
    static constexpr int kSmallestTitleSize = 6;

    NSCustomPopUpButtonCell& cell() { return _cell; }
    const NSCustomPopUpButtonCell& cell() const { return _cell; }
    void setAbbreviated(bool abbreviated);
    void setRecessed(bool recessed);
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled);

    // Selected index / (items - 1); 0 with fewer than two items.
    double normalisedValue() const;
    // Selects index trunc((items - 1) * v) (values outside 0..1 take the nearer end) and
    // writes v itself into the control; sends no action.
    void setNormalisedValue(double value);

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }
    void setAction(Action action) { _action = std::move(action); }
    // Writes the normalised selection into the control, then sends the action.
    bool sendAction();
    bool doAction() { return sendAction(); }
    // What choosing an item in the menu does: select it and send the action.
    void chooseItemAtIndex(int index);

    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showMenu();

    MappableControl mappable_;
    NSCustomPopUpButtonCell _cell;
    std::vector<PopUpItem> _items;
    int _selectedIndex = -1;
    bool _enabled = true;
    Action _action;
};

}  // namespace prasket
