// The mixer FX panel: one strip of knobs and enable buttons per deck (High, Mid, Low and Filter,
// bipolar knobs with a counter-clockwise and a clockwise enable each, and the FX knob with one
// enable), and the box "FX Mappings" with the 28 binding buttons and the six FX select buttons,
// which act as a radio group that may also be all off. Every knob and button carries its control
// key (1148-1181), so MIDI and the DJ software's EQs move it exactly as the mouse does. While a
// binding's editor is open, the panel shows each deck's live place on its curves.
//
// MixerFXChannelViewObject builds and holds one strip.
//
// The model attaches the panel (setMixerFX, which hands over the model and its lock) and calls
// reload with its lock held; reload takes no lock. Every widget action takes the lock itself.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

#include "fxauto/MixerFX.h"
#include "panels/fxauto/MixerFXMappingEditor.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/RoundedBox.h"

namespace prasket {

class ControlManager;

class MixerFXChannelViewObject {
public:
    static constexpr int kSections = 5;  // High, Mid, Low, Filter, FX
    // Enable buttons by flag number: 0..7 CCW and CW of High .. Filter, 8 FX.
    static constexpr int kEnableButtons = 9;

    // The strip, titled `title`, inside `parent` at `frame` (Qt coordinates).
    MixerFXChannelViewObject(const QString& title, const QRect& frame, QWidget* parent);

    RoundedBox* view() const { return _view; }
    NSCustomKnob* knob(int section) const { return _knobs[size_t(section)]; }
    NSCustomButton* enableButton(int flag) const { return _buttons[size_t(flag)]; }

private:
    // One knob area from `top` (y up); answers where the next one starts.
    int addArea(int top, const QString& title, int section);

    RoundedBox* _view;
    std::array<NSCustomKnob*, kSections> _knobs{};
    std::array<NSCustomButton*, kEnableButtons> _buttons{};
};

class MixerFXView : public QWidget, public MixerFXPanel {
public:
    static QSize panelSize() { return QSize(246, 480); }
    static constexpr int kBindings = 28;
    static constexpr ControlEnum kFirstDeckControl = 1148;
    static constexpr ControlEnum kDeckControlStride = 14;
    static constexpr ControlEnum kFirstFXSelectControl = 1176;

    explicit MixerFXView(const QRect& frame, QWidget* parent = nullptr);
    ~MixerFXView() override;

    // MixerFXPanel.
    void setMixerFX(MixerFX* mixerFX, LockPlus* mixerFXLock) override;
    void reload() override;

    // The open editor's curve markers (the main-thread poll, 60 times a second).
    void updateBeats();
    // Applies the panel's 34 controls that changed since `lastUpdateTimes` (control-definition
    // lock held by the caller).
    void updateControlDefinitions(double* lastUpdateTimes, ControlManager& controls);

    // Where a binding button sits: section 0..4, direction or FX mapping, sub-mapping, CW.
    struct Place {
        int section = 4;
        int mappingIndex = 0;
        int subMapping = 0;
        bool cw = false;
    };
    Place placeOf(const MixerFXMappingEditor* editor) const;

    // The widgets, for the poll and for tests; bindings in table order.
    MixerFXChannelViewObject& channelView(int deck) { return *_channelViews[size_t(deck & 1)]; }
    MixerFXMappingEditor* bindingButton(int index) const { return _miniFX[size_t(index)]; }
    NSCustomButton* fxSelectButton(int index) const { return _buttonFX[size_t(index)]; }
    MixerFXMappingEditor* openMiniFX() const { return _openMiniFX; }

private:
    void buildMappingBox();
    void onKnob(NSCustomKnob* knob);
    void onEnableButton(NSCustomButton* button);
    void onSelectFXMapping(NSCustomButton* button);
    void onMiniFXOpenClose(MixerFXMappingEditor* editor);

    std::array<std::unique_ptr<MixerFXChannelViewObject>, 2> _channelViews;
    std::array<MixerFXMappingEditor*, kBindings> _miniFX{};
    std::array<Place, kBindings> _places{};
    QPointer<MixerFXMappingEditor> _openMiniFX;
    MixerFXSection* _openMiniFXMixerFXSections[2] = {nullptr, nullptr};
    MixerFXMapping* _openMiniFXMixerFXMapping = nullptr;
    bool _openMiniFXCW = false;
    std::array<NSCustomButton*, MixerFX::kFXMappings> _buttonFX{};
    LockPlus* _mixerFXLock = nullptr;
    MixerFX* _mixerFX = nullptr;
};

}  // namespace prasket
