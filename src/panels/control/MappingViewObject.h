// The rows of the MIDI learn pop-up: MappingViewObject shows one input mapping of a control
// (its message kind, number and channel, interpretation mode, shift modifier, 14-bit fine
// controller, invert, relearn and trash), OutputMappingViewObject one output (feedback)
// mapping (kind, number, channel, invert, trash). Each row is a themed box with themed
// controls; MapControlMapper fills the pop-ups from the mapping and connects the actions.
//
// A row has a regular height (one line: the controls a performer changes most) and an
// advanced height (every control, with its captions); layout() places the controls for one
// of them. The input row's "Invert" is shown only in the advanced view.
//
// Main thread only.
#pragma once

#include <QWidget>

namespace prasket {

class CustomLabel;
class NSCustomButton;
class NSCustomPopUpButton;

class MappingViewObject {
public:
    static constexpr int kRegularHeight = 26;
    static constexpr int kAdvancedHeight = 70;
    static constexpr int kWidth = 256;

    // A new row inside `parent`, with its titles and button kinds set; the parent owns the
    // widgets.
    explicit MappingViewObject(QWidget* parent);
    static int regularHeight() { return kRegularHeight; }
    static int advancedHeight() { return kAdvancedHeight; }
    // Places the row's box at `origin` (top-left, in the parent) and its controls for the view.
    void layout(QPoint origin, bool advanced);

    QWidget* view() const { return _view; }
    NSCustomPopUpButton* mappingInterpretationPopUpButton() const { return _mappingInterpretationPopUpButton; }
    CustomLabel* mappingInterpretationLabel() const { return _mappingInterpretationLabel; }
    NSCustomPopUpButton* mappingModifierPopUpButton() const { return _mappingModifierPopUpButton; }
    CustomLabel* mappingModifierLabel() const { return _mappingModifierLabel; }
    NSCustomPopUpButton* mappingEventTypePopUpButton() const { return _mappingEventTypePopUpButton; }
    NSCustomPopUpButton* mappingEventValuePopUpButton() const { return _mappingEventValuePopUpButton; }
    NSCustomPopUpButton* mappingEventChannelPopUpButton() const { return _mappingEventChannelPopUpButton; }
    CustomLabel* mappingChannelLabel() const { return _mappingChannelLabel; }
    NSCustomButton* mapping14BitButton() const { return _mapping14BitButton; }
    CustomLabel* mapping14BitFineLabel() const { return _mapping14BitFineLabel; }
    NSCustomPopUpButton* mapping14BitFinePopUpButton() const { return _mapping14BitFinePopUpButton; }
    NSCustomButton* mappingTrashButton() const { return _mappingTrashButton; }
    NSCustomButton* mappingReverseButton() const { return _mappingReverseButton; }
    NSCustomButton* mappingLearnButton() const { return _mappingLearnButton; }

private:
    QWidget* _view;
    NSCustomPopUpButton* _mappingInterpretationPopUpButton;
    CustomLabel* _mappingInterpretationLabel;
    NSCustomPopUpButton* _mappingModifierPopUpButton;
    CustomLabel* _mappingModifierLabel;
    NSCustomPopUpButton* _mappingEventTypePopUpButton;
    NSCustomPopUpButton* _mappingEventValuePopUpButton;
    NSCustomPopUpButton* _mappingEventChannelPopUpButton;
    CustomLabel* _mappingChannelLabel;
    NSCustomButton* _mapping14BitButton;
    CustomLabel* _mapping14BitFineLabel;
    NSCustomPopUpButton* _mapping14BitFinePopUpButton;
    NSCustomButton* _mappingTrashButton;
    NSCustomButton* _mappingReverseButton;
    NSCustomButton* _mappingLearnButton;
};

class OutputMappingViewObject {
public:
    static constexpr int kRegularHeight = 26;
    static constexpr int kAdvancedHeight = 48;

    explicit OutputMappingViewObject(QWidget* parent);
    static int regularHeight() { return kRegularHeight; }
    static int advancedHeight() { return kAdvancedHeight; }
    void layout(QPoint origin, bool advanced);

    QWidget* view() const { return _view; }
    NSCustomPopUpButton* omEventTypePopUpButton() const { return _omEventTypePopUpButton; }
    NSCustomPopUpButton* omEventValuePopUpButton() const { return _omEventValuePopUpButton; }
    NSCustomPopUpButton* omEventChannelPopUpButton() const { return _omEventChannelPopUpButton; }
    CustomLabel* omEventChannelLabel() const { return _omEventChannelLabel; }
    NSCustomButton* omTrashButton() const { return _omTrashButton; }
    NSCustomButton* omReverseButton() const { return _omReverseButton; }

private:
    QWidget* _view;
    NSCustomPopUpButton* _omEventTypePopUpButton;
    NSCustomPopUpButton* _omEventValuePopUpButton;
    NSCustomPopUpButton* _omEventChannelPopUpButton;
    CustomLabel* _omEventChannelLabel;
    NSCustomButton* _omTrashButton;
    NSCustomButton* _omReverseButton;
};

}  // namespace prasket
