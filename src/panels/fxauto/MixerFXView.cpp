/*
 * Lays out two channel strips and a box of binding buttons, and carries values between them and
 * the MixerFX engine. A knob or button action is traced back to its deck and number by pointer,
 * then passed to the engine under the lock. Incoming control changes are first put into the
 * widget, whose action then takes the same path. In the other direction reload shows the engine's
 * button states, and updateBeats sends live positions to the open editor. setMixerFX has to supply
 * both engine and lock before any of this has an effect.
 */
#include "panels/fxauto/MixerFXView.h"

#include "panels/fxauto/ControlInput.h"
#include "panels/fxauto/MixerFXMappingEditor.h"
#include "panels/fxauto/PanelGeometry.h"
#include "ui/CustomLabel.h"

namespace prasket {

using panel_geometry::addTextLabel;
using panel_geometry::upFrame;

namespace {

constexpr int kStripWidth = 48;
constexpr int kStripHeight = 472;
constexpr int kBoxWidth = 120;
// Gives (120 - 34) / 2 = 43. The A buttons cover 26 to 69 and the B buttons 73 to 116, so the 34
// is made up of the 26 on the left, the gap of 4 and the right margin of 4.
constexpr int kBindingWidth = (kBoxWidth - 34) / 2;
// The position in this list is the section number used throughout: by the knobs, by the switch in
// onKnob and by the control numbers. Reordering the titles alone would mislabel the knobs.
const char* const kSectionTitles[MixerFXChannelViewObject::kSections] = {"High", "Mid", "Low", "Filter", "FX"};

// Button kinds of the enables: pink for counter-clockwise, yellow for clockwise and FX.
constexpr uint32_t kCCWButtonType = 41;
constexpr uint32_t kCWButtonType = 42;
constexpr uint32_t kSelectButtonType = 40;

}  // namespace

MixerFXChannelViewObject::MixerFXChannelViewObject(const QString& title, const QRect& frame, QWidget* parent)
    : _view(new RoundedBox(frame, parent))
{
    _view->setTitle(title);
    // Heights in a strip are measured upward from the bottom, so the areas start just below the
    // title and top shrinks from one to the next.
    int top = kStripHeight - int(RoundedBox::titleHeight()) - 2;
    for (int section = 0; section < kSections; ++section)
        top = addArea(top, QString::fromLatin1(kSectionTitles[section]), section);
}

// Adds one section below top and returns the top for the next one. A section with two enables uses
// 8 + 36 + 22 + 6 + 4 = 76, so top 400 gives 324; the FX section has no dividing line and uses 70.
int MixerFXChannelViewObject::addArea(int top, const QString& title, int section)
{
    // High, Mid, Low and Filter turn both ways from a centre of 0.5 and have an enable for each
    // direction. FX starts at 0 and has a single enable.
    const bool bipolar = section < 4;
    int y = top - 8;
    addTextLabel(upFrame(_view, 4, y, 40, 8), _view, title);
    y -= 4 + 32;
    auto* knob = new NSCustomKnob(upFrame(_view, 8, y, 32, 32), _view);
    knob->setKnobStyle(bipolar ? 3 : 4);
    knob->setDefaultValues(bipolar ? 0.5 : 0.0);
    knob->setDoubleValue(bipolar ? 0.5 : 0.0);
    _knobs[size_t(section)] = knob;
    y -= 4 + 18;
    if (bipolar) {
        auto* ccw = new NSCustomButton(upFrame(_view, 4, y, 18, 18), _view);
        ccw->setCBType(kCCWButtonType);
        auto* cw = new NSCustomButton(upFrame(_view, 26, y, 18, 18), _view);
        cw->setCBType(kCWButtonType);
        // Enable flags run in pairs, counter-clockwise first: Low is section 2 and gets flags 4
        // and 5. The four pairs fill 0 to 7, which leaves 8 for FX.
        _buttons[size_t(2 * section)] = ccw;
        _buttons[size_t(2 * section + 1)] = cw;
        y -= 4 + 2;
        new CustomLine(upFrame(_view, 4, y, 40, 2), _view);
    } else {
        auto* enable = new NSCustomButton(upFrame(_view, 15, y, 18, 18), _view);
        enable->setCBType(kCWButtonType);
        _buttons[8] = enable;
    }
    return y - 4;
}

MixerFXView::MixerFXView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    for (int deck = 0; deck < 2; ++deck) {
        // Each strip is 48 wide with a gap of 4, so the strips start at 0 and 52 and the mapping
        // box follows at 104.
        _channelViews[size_t(deck)] = std::make_unique<MixerFXChannelViewObject>(
            QString::asprintf("CH %d", deck + 1), upFrame(this, 52 * deck, 4, kStripWidth, kStripHeight), this);
        MixerFXChannelViewObject& strip = *_channelViews[size_t(deck)];
        // Each deck has its own run of control numbers: five knobs first, then the enables. Mid
        // clockwise is flag 3 and so lies at first + 8. updateControlDefinitions repeats this
        // arithmetic, and the two must stay in step.
        const ControlEnum first = kFirstDeckControl + kDeckControlStride * ControlEnum(deck);
        for (int section = 0; section < MixerFXChannelViewObject::kSections; ++section) {
            NSCustomKnob* knob = strip.knob(section);
            knob->setControlKey(controlKeyOf(first + ControlEnum(section)));
            knob->setAction(ActionObject<NSCustomKnob>::actionObject([this](NSCustomKnob* sender) { onKnob(sender); }));
        }
        for (int flag = 0; flag < MixerFXChannelViewObject::kEnableButtons; ++flag) {
            NSCustomButton* button = strip.enableButton(flag);
            button->setControlKey(controlKeyOf(first + 5 + ControlEnum(flag)));
            button->setAction(
                ActionObject<NSCustomButton>::actionObject([this](NSCustomButton* sender) { onEnableButton(sender); }));
        }
    }
    buildMappingBox();
}

MixerFXView::~MixerFXView()
{
    // Let go while the editors still exist: the engine clears them as it forgets the view.
    if (_mixerFX) _mixerFX->setMixerFXView(nullptr);
}

// Creates the binding buttons in table order and records for each the Place by which the engine
// finds its mapping. Unlike the strips, frames inside this box are ordinary top-down rectangles.
void MixerFXView::buildMappingBox()
{
    auto* box = new RoundedBox(upFrame(this, 104, 4, kBoxWidth, kStripHeight), this);
    box->setTitle(QStringLiteral("FX Mappings"));
    const auto addBinding = [&](int index, int top, int subMapping, Place place) {
        auto* editor = new MixerFXMappingEditor(QRect(subMapping ? 73 : 26, top, kBindingWidth, 18), box);
        // FX mappings get the clockwise marker although their place has cw false; the marker and
        // the flag are separate there.
        editor->setType(place.section < 4 && !place.cw ? MixerFXMiniFX::kTypeCCW : MixerFXMiniFX::kTypeCW);
        editor->setIndicatorText(subMapping ? QStringLiteral("B") : QStringLiteral("A"));
        editor->setOpenCloseActionObject([this](MixerFXMappingEditor* sender) { onMiniFXOpenClose(sender); });
        _miniFX[size_t(index)] = editor;
        _places[size_t(index)] = place;
    };
    // Table order: hi, mid, lo, filter by direction and sub-mapping, then the FX mappings.
    const int referenceLines[4] = {22, 100, 180, 260};
    // The running index must agree with mixerFXMappingAt, which setMixerFX and reload call with
    // it. For the first four sections it equals 4 * section + 2 * direction + sub, so Mid
    // clockwise B is 4 + 2 + 1 = 7; the FX mappings begin at 16.
    int index = 0;
    for (int section = 0; section < 4; ++section) {
        if (section > 0) new CustomLine(QRect(4, referenceLines[section], 112, 2), box);
        for (int direction = 0; direction < 2; ++direction)
            for (int sub = 0; sub < 2; ++sub)
                addBinding(index++, referenceLines[section] + 4 + 22 * direction, sub,
                           Place{section, direction, sub, direction == 1});
    }
    new CustomLine(QRect(4, 340, 112, 2), box);
    for (int mapping = 0; mapping < MixerFX::kFXMappings; ++mapping) {
        const int top = 343 + 22 * mapping;
        // For FX the second field of Place holds the mapping number, where the other sections hold
        // the direction.
        for (int sub = 0; sub < 2; ++sub)
            addBinding(index++, top, sub, Place{4, mapping, sub, false});
        auto* select = new NSCustomButton(QRect(26 - 22, top, 18, 18), box);
        select->setCBType(kSelectButtonType);
        select->setControlKey(controlKeyOf(kFirstFXSelectControl + ControlEnum(mapping)));
        select->setAction(
            ActionObject<NSCustomButton>::actionObject([this](NSCustomButton* sender) { onSelectFXMapping(sender); }));
        _buttonFX[size_t(mapping)] = select;
    }
}

// Finds the place by pointer. An editor that is not in the table gets a default Place.
MixerFXView::Place MixerFXView::placeOf(const MixerFXMappingEditor* editor) const
{
    for (int i = 0; i < kBindings; ++i)
        if (_miniFX[size_t(i)] == editor) return _places[size_t(i)];
    return Place{};
}

void MixerFXView::setMixerFX(MixerFX* mixerFX, LockPlus* mixerFXLock)
{
    _mixerFXLock = mixerFXLock;
    _mixerFX = mixerFX;
    for (int i = 0; i < kBindings; ++i) {
        // The lock goes to every editor along with its binding, because an editor ignores edits
        // unless it has both.
        _miniFX[size_t(i)]->setMixerFXLock(mixerFXLock);
        _miniFX[size_t(i)]->setMixerFXMapping(mixerFX ? mixerFXMappingAt(mixerFX->mixerFXMappings(), i) : nullptr);
    }
    if (!mixerFX) {
        // These point into the engine that is being let go, so they must not be kept.
        _openMiniFXMixerFXSections[0] = _openMiniFXMixerFXSections[1] = nullptr;
        _openMiniFXMixerFXMapping = nullptr;
    }
}

void MixerFXView::reload()
{
    if (!_mixerFX) return;
    // Binds every button again to its table entry, which also refreshes its active marker and
    // repaints it.
    for (int i = 0; i < kBindings; ++i)
        _miniFX[size_t(i)]->setMixerFXMapping(mixerFXMappingAt(_mixerFX->mixerFXMappings(), i));
    // Shows engine state without running the button's action, so nothing is written back to the
    // engine.
    const auto show = [](NSCustomButton* button, bool on) {
        button->setState(on ? 1 : 0);
        button->syncState();
    };
    for (int deck = 0; deck < 2; ++deck)
        for (int flag = 0; flag < MixerFXChannelViewObject::kEnableButtons; ++flag)
            show(_channelViews[size_t(deck)]->enableButton(flag), _mixerFX->isEnableButtonOn(flag, deck));
    for (int i = 0; i < MixerFX::kFXMappings; ++i)
        show(_buttonFX[size_t(i)], _mixerFX->isFXSelectButtonOn(i));
}

void MixerFXView::onKnob(NSCustomKnob* knob)
{
    if (!_mixerFX || !_mixerFXLock) return;
    for (int deck = 0; deck < 2; ++deck) {
        for (int section = 0; section < MixerFXChannelViewObject::kSections; ++section) {
            // The lock is taken only once the knob is found, and the return after the unlock ends
            // both loops.
            if (_channelViews[size_t(deck)]->knob(section) != knob) continue;
            _mixerFXLock->lock();
            switch (section) {
                case 0:
                    _mixerFX->setKnobHi(knob->doubleValue(), deck);
                    break;
                case 1:
                    _mixerFX->setKnobMid(knob->doubleValue(), deck);
                    break;
                case 2:
                    _mixerFX->setKnobLo(knob->doubleValue(), deck);
                    break;
                case 3:
                    _mixerFX->setKnobFilter(knob->doubleValue(), deck);
                    break;
                // Section 4, the FX knob.
                default:
                    _mixerFX->setKnobFX(knob->doubleValue(), deck);
                    break;
            }
            _mixerFXLock->unlock();
            return;
        }
    }
}

void MixerFXView::onEnableButton(NSCustomButton* button)
{
    if (!_mixerFX || !_mixerFXLock) return;
    for (int deck = 0; deck < 2; ++deck) {
        for (int flag = 0; flag < MixerFXChannelViewObject::kEnableButtons; ++flag) {
            if (_channelViews[size_t(deck)]->enableButton(flag) != button) continue;
            _mixerFXLock->lock();
            // The flag is the button's index in the strip, 0 to 8, and state 1 means on.
            _mixerFX->setEnableButton(flag, button->state() == 1, deck);
            _mixerFXLock->unlock();
            return;
        }
    }
}

void MixerFXView::onSelectFXMapping(NSCustomButton* button)
{
    if (!_mixerFX || !_mixerFXLock) return;
    for (int i = 0; i < MixerFX::kFXMappings; ++i) {
        if (_buttonFX[size_t(i)] != button) continue;
        const bool on = button->state() == 1;
        _mixerFXLock->lock();
        _mixerFX->setFXSelectButton(i, on);
        _mixerFXLock->unlock();
        // Switching a mapping off leaves the others alone, so it is possible to have none
        // selected.
        if (!on) return;
        // Makes the buttons exclusive: when one goes on, the others that are lit go dark. Only
        // their display changes here, since the engine was told just about the button that was
        // pressed.
        for (NSCustomButton* other : _buttonFX) {
            if (other == button || other->state() != 1) continue;
            other->setState(0);
            other->syncState();
        }
        return;
    }
}

// Looks up what updateBeats needs once per editor, so it does not have to search on every call.
// The action arrives on opening and on closing; _openMiniFX stays set after a close, which is why
// updateBeats asks isOpen as well.
void MixerFXView::onMiniFXOpenClose(MixerFXMappingEditor* editor)
{
    if (editor == _openMiniFX) return;
    _openMiniFX = editor;
    if (!_mixerFX || !_mixerFXLock) return;
    const Place place = placeOf(editor);
    _openMiniFXCW = place.cw;
    _mixerFXLock->lock();
    // The editor edits one binding but shows both decks, so the section is fetched for each deck
    // and the mapping once.
    _openMiniFXMixerFXSections[0] = _mixerFX->section(place.section, 0);
    _openMiniFXMixerFXSections[1] = _mixerFX->section(place.section, 1);
    _openMiniFXMixerFXMapping = _mixerFX->mappingIndex(place.mappingIndex, place.section, place.subMapping);
    _mixerFXLock->unlock();
}

void MixerFXView::updateBeats()
{
    if (!_openMiniFX || !_openMiniFX->isOpen() || !_mixerFX || !_mixerFXLock) return;
    bool driven[2] = {false, false};
    // Indexed by deck, then mix, first and second parameter, the order updateMappingGraphs
    // expects.
    MixerFXPoint points[2][3];
    _mixerFXLock->lock();
    for (int deck = 0; deck < 2; ++deck) {
        // Exactly one of the two arguments carries the open mapping, chosen by its direction, and
        // the other is null. FX mappings have cw false and go in as ccw.
        const MixerFXMapping* ccw = _openMiniFXCW ? nullptr : _openMiniFXMixerFXMapping;
        const MixerFXMapping* cw = _openMiniFXCW ? _openMiniFXMixerFXMapping : nullptr;
        driven[deck] = MixerFX::calculatePoints(&points[deck][0], &points[deck][1], &points[deck][2],
                                                _mixerFX->beat(deck), _openMiniFXMixerFXSections[deck], ccw, cw);
    }
    _mixerFXLock->unlock();
    // The points are local copies, so the drawing calls run without holding the lock.
    for (int deck = 0; deck < 2; ++deck)
        _openMiniFX->updateMappingGraphs(driven[deck], points[deck][0], points[deck][1], points[deck][2], deck);
}

void MixerFXView::updateControlDefinitions(double* times, ControlManager& controls)
{
    if (!times) return;
    for (int deck = 0; deck < 2; ++deck) {
        MixerFXChannelViewObject& strip = *_channelViews[size_t(deck)];
        const ControlEnum first = kFirstDeckControl + kDeckControlStride * ControlEnum(deck);
        for (int section = 0; section < MixerFXChannelViewObject::kSections; ++section) {
            if (const ControlDefinition* d = takeChangedControl(times, controls, first + ControlEnum(section))) {
                // The value must be set before the action is sent, because onKnob reads it back
                // from the knob. The enables and select buttons below follow the same order.
                strip.knob(section)->setDoubleValue(d->_doubleValue);
                strip.knob(section)->sendAction();
            }
        }
        for (int flag = 0; flag < MixerFXChannelViewObject::kEnableButtons; ++flag) {
            if (const ControlDefinition* d = takeChangedControl(times, controls, first + 5 + ControlEnum(flag))) {
                strip.enableButton(flag)->setState(d->_boolValue ? 1 : 0);
                strip.enableButton(flag)->doAction();
            }
        }
    }
    // Taken in index order through onSelectFXMapping, so if mappings 0 and 2 both arrive as on, 2
    // is handled last and puts out 0.
    for (int i = 0; i < MixerFX::kFXMappings; ++i) {
        if (const ControlDefinition* d = takeChangedControl(times, controls, kFirstFXSelectControl + ControlEnum(i))) {
            _buttonFX[size_t(i)]->setState(d->_boolValue ? 1 : 0);
            _buttonFX[size_t(i)]->doAction();
        }
    }
}

}  // namespace prasket
