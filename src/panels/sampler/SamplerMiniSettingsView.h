// SamplerMiniSettingsView: the small settings button under each sampler pad. A click opens the
// pad's settings pop-up (SamplerSettingsEditor in an attached SamplerPopUpWindow) and a second
// click closes it; its context menu copies, pastes and resets the pad's whole settings through
// the clipboard type "PrasketSampleSettingsPBType".
//
// The button edits the settings of its pad in the sampler manager's current bank. Every change
// goes through SamplerManager::changeSamplerSettings, which writes under the sampler lock (the
// display-link thread reads the settings under it each frame) and applies the settings to the
// channels. None of this runs with the sampler lock held.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "control/ControlKeyUtils.h"
#include "ui/SamplerFaces.h"

class QMenu;

namespace prasket {

class NSCustomKnob;
class SamplerManager;
class SamplerPopUpWindow;
class SamplerSettingsEditor;
struct SamplerSettings;

class SamplerMiniSettingsView : public QWidget, public SamplerMiniSettingsFace {
public:
    explicit SamplerMiniSettingsView(const QRect& frame, QWidget* parent = nullptr);
    ~SamplerMiniSettingsView() override;

    // The manager whose current bank holds the pad's settings.
    void setSamplerManager(SamplerManager* manager, uint32_t pad);
    // The pad's settings in the current bank; none without a manager.
    const SamplerSettings* samplerSettings() const;
    // The pad's pitch control, which the pop-up's knob moves and learns with.
    void setPlayRateKnobControlID(ControlEnum id) { _playRateKnobControlID = id; }
    // The knob while the pop-up is open, else none.
    NSCustomKnob* playRateKnob() const;
    SamplerSettingsEditor* editor() const { return _editor; }

    // Shows the current settings again while the pop-up is open.
    void reload();

    bool isEditing() const { return _editing; }
    void openPopup();
    void closePopup();

    // The context menu for a right press or a Meta-click; none otherwise. The caller owns it.
    QMenu* menuForEvent(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void onCopy();
    void onPaste();
    void onReset();

    QRectF bounds() const override { return QRectF(0, 0, width(), height()); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void popUpClosed(uint64_t closeTime);

    SamplerManager* _manager = nullptr;
    uint32_t _pad = 0;
    ControlEnum _playRateKnobControlID = kNoControl;
    QPointer<SamplerPopUpWindow> _fxPopupWindow;
    SamplerSettingsEditor* _editor = nullptr;  // owned by the pop-up window
    bool _editing = false;
    uint64_t _popUpCloseTime = 0;  // time stamp of the click that last closed the pop-up
};

}  // namespace prasket
