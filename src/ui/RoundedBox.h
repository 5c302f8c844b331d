// RoundedBox: the titled panel that frames every group of controls, drawn by the theme with
// an 18-point title strip along its top. When the owner allows it, the user renames it in
// place: a double click on the strip or a click on its pencil opens an editor; a confirmed,
// non-empty name (trimmed) becomes the title and the box's action object runs.
//
// RoundedTabs: a vertical strip of small square tabs beside a box that switches which of its
// views the box shows, titles the box after the tab, remembers the tab in a user default and
// is bound to a control (tab i of n is the value i / n), so MIDI can switch tabs.
//
// Both views are not flipped (y up). Main thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ActionObject.h"
#include "ui/CustomLabel.h"
#include "ui/MappableControl.h"

namespace prasket {

namespace platform {
class UserDefaults;
}

class RoundedBox : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<RoundedBox>>;

    explicit RoundedBox(const QRect& frame, QWidget* parent = nullptr);
    ~RoundedBox() override;

    void setTitle(const QString& title);
    const QString& title() const { return _title; }
    void setCanEditTitle(bool canEdit) { _canEditTitle = canEdit; }
    bool canEditTitle() const { return _canEditTitle; }
    void setActionObject(Action action) { _actionObject = std::move(action); }
    void setTopRightColor(const QColor& color);
    const QColor& topRightColor() const { return _topRightColor; }

    static constexpr double titleHeight() { return 18.0; }
    QRectF titleRect() const { return QRectF(0, height() - titleHeight(), width(), titleHeight()); }
    // The pencil's square at the right end of the title strip.
    QRectF editIconRect() const;
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }

    bool isEditing() const { return _isEditing; }
    CustomTextField* editField() const { return _editField; }
    // Closes the editor without applying it.
    void removeEditView();
    void doAction();
    // The editor's confirmation.
    void onEdit();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void openEditView();
    QPointF viewPoint(const QMouseEvent& event) const;

    QString _title;
    QColor _topRightColor;
    bool _canEditTitle = false;
    bool _isEditing = false;
    QPointer<CustomTextField> _editField;
    Action _actionObject;
};

class RoundedTabs : public QWidget {
public:
    explicit RoundedTabs(const QRect& frame, QWidget* parent = nullptr);
    ~RoundedTabs() override;

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }

    uint32_t numTabs() const { return _numTabs; }
    uint32_t currentTab() const { return _currentTab; }
    // Nothing when the list is shorter than the tabs.
    QWidget* currentView() const;
    std::optional<QString> currentTitle() const;
    std::optional<QString> labelForTab(int index) const;
    QColor selectedTabColor() const;
    QColor tabColor() const;

    // The box is not owned; the tab views become its children.
    void setBox(RoundedBox* box);
    void addView(QWidget* view);
    void addTitle(const QString& title) { _titles.push_back(title); }
    void addLabel(const QString& label) { _labels.push_back(label); }
    void updateBox();

    // Tab i of the strip, stacked downward from the top edge.
    QRectF tabRect(int index) const;
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }

    // A new tab within the strip: redraw, show it in the box, remember it, write i / n.
    void setTab(uint32_t tab);
    // From the control table: tab floor(n * v), the last tab for larger values.
    void updateWithDouble(double value);
    // The store is the standard one unless set (before the key).
    void setUserDefaults(platform::UserDefaults* defaults) { userDefaults_ = defaults; }
    void setUserDefaultKey(const std::string& key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    platform::UserDefaults& userDefaults() const;

    MappableControl mappable_;
    bool _handledEvent = false;
    uint32_t _numTabs = 0;
    QPointer<RoundedBox> _box;
    std::vector<QPointer<QWidget>> _views;
    QStringList _titles;
    QStringList _labels;
    uint32_t _currentTab = 0;
    std::string _currentTabUserDefaultKey;
    platform::UserDefaults* userDefaults_ = nullptr;
};

}  // namespace prasket
