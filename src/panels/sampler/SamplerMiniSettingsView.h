// SamplerMiniSettingsView: the small settings button under each sampler pad. A click opens the
// pad's settings pop-up (a SamplerSettingsEditor in an attached pop-up window pointing at the
// button) and a second click closes it; a click outside closes it too, and that same click does
// not reopen it. Its context menu copies, pastes and resets the pad's whole settings through the
// clipboard type "PrasketSampleSettingsPBType".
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
#include <memory>

#include "control/ControlKeyUtils.h"
#include "panels/fxauto/AttachedPopUpWindow.h"
#include "panels/fxauto/EditorPopUps.h"
#include "panels/sampler/SamplerSettingsEditor.h"
#include "ui/SamplerFaces.h"

class QMenu;

namespace prasket {

class NSCustomKnob;
class SamplerManager;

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

    bool isEditing() const { return _popUp.isEditing(); }
    // What a click on the button does: opens the pop-up, or closes it when it is open; nothing
    // for the click (by its time stamp) that has just closed it from outside.
    void clickAt(unsigned long eventTime);
    void openPopup();
    void closePopup();

    // The context menu (a right press or a Meta-click opens it).
    std::unique_ptr<QMenu> menuForEvent();
    void onCopy();
    void onPaste();
    void onReset();

    QRectF bounds() const override { return QRectF(0, 0, width(), height()); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showEditor();
    void hideEditor(unsigned long eventTime);

    SamplerManager* _manager = nullptr;
    uint32_t _pad = 0;
    ControlEnum _playRateKnobControlID = kNoControl;
    AttachedEditorPopUp _popUp;
    QPointer<SamplerSettingsEditor> _editor;  // owned by the pop-up window
};

}  // namespace prasket
