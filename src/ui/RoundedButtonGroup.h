// RoundedButtonGroup: a row of titled buttons of which one is selected, like radio buttons,
// drawn by the theme as one screen-like strip (the FX preset target, the sampler's play mode,
// the FX sequencer's beat counts, the mini-FX beat groups). A click selects a button, writes
// i / n into the group's control and sends the action; the owner may also show a secondary
// selection that clicks never change. With icons on, each title's number names a transport
// icon.
//
// The view is not flipped (y up). Main thread only.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/ActionObject.h"
#include "ui/MappableControl.h"

namespace prasket {

class RoundedButtonGroup : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<RoundedButtonGroup>>;

    explicit RoundedButtonGroup(const QRect& frame, QWidget* parent = nullptr);
    ~RoundedButtonGroup() override;

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }
    void setAction(Action action) { _action = std::move(action); }

    void addButton(const QString& title);
    uint32_t numButtons() const { return _numButtons; }
    std::optional<QString> buttonTitle(uint32_t index) const;
    uint32_t primarySelection() const { return _primarySelectedButton; }
    uint32_t secondarySelection() const { return _secondarySelectedButton; }
    // No range check, no action, no control write.
    void setPrimarySelection(uint32_t index);
    void setSecondarySelection(uint32_t index);
    void setDisplaysSecondarySelection(bool displays) { _displaySecondarySelectedButton = displays; }
    bool displaysSecondarySelection() const { return _displaySecondarySelectedButton; }
    void setDrawsIcons(bool drawsIcons) { _drawIcons = drawsIcons; }
    bool drawsIcons() const { return _drawIcons; }
    // Stored only: neither drawing nor clicks depend on it.
    void setEnabled(bool enabled);
    bool enabled() const { return _enabled; }

    // primary / (n - 0.01), at most 1: the form owners write when they set the selection.
    double normalisedValue() const;
    // floor((n - 0.01) * v): 1.0 selects the last button.
    int indexFromNormalisedValue(double value) const;

    // Writes primary / n, then sends the action; true when an action was sent.
    bool sendAction();
    // Sends the action without writing the control.
    bool doAction();

    // The hit area of button i; the buttons tile the width edge to edge.
    QRectF buttonRect(uint32_t index) const;
    // The drawn area of button i, inset and spaced by the theme's bank-list metrics.
    QRectF buttonDisplayRect(uint32_t index) const;
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MappableControl mappable_;
    uint32_t _numButtons = 0;
    uint32_t _primarySelectedButton = 0;
    uint32_t _secondarySelectedButton = 0;
    bool _displaySecondarySelectedButton = false;
    QStringList _buttonTitles;
    bool _enabled = true;
    bool _drawIcons = false;
    Action _action;
};

}  // namespace prasket
