#include "panels/control/MappingViewObject.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/ColorManager.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"

namespace prasket {

namespace {

// The heights in the header follow from these numbers: one line needs 4 + 18 + 4 = 26, two need 4
// + 22 + 18 + 4 = 48 and three need 4 + 44 + 18 + 4 = 70. A change here has to be carried over
// there.
constexpr int kLine = 18;      // height of a control line
constexpr int kLineStep = 22;  // from one line to the next
constexpr int kTop = 4;

// The row's box: a rounded plate in the box colour, without a title.
class MappingRowBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel comes off each side, so a 256 by 26 row gets a 255 by 25 plate whose
        // smoothed rim stays inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(path, ColorManager::getColor(ColorManager::getColorIDForName("BoxBackground")));
    }
};

NSCustomButton* makeButton(QWidget* parent, uint32_t type, const QString& title)
{
    auto* button = new NSCustomButton(QRect(0, 0, kLine, kLine), parent);
    button->setCBType(type);
    button->setTitle(title);
    return button;
}

NSCustomPopUpButton* makePopUp(QWidget* parent)
{
    return new NSCustomPopUpButton(QRect(0, 0, 40, kLine), parent);
}

CustomLabel* makeLabel(QWidget* parent, const QString& text)
{
    auto* label = new CustomLabel(QRect(0, 0, 40, kLine), parent);
    label->setString(text);
    label->setTextAlignment(0);
    return label;
}

// Places a control on line `line` (0 at the top) at x with width w, and shows it.
void place(QWidget* control, int line, int x, int width)
{
    control->setGeometry(x, kTop + line * kLineStep, width, kLine);
    control->show();
}

}  // namespace

// The widget pointers have no default values in the class, so a control added there also has to be
// created here before layout() or a getter uses it.
MappingViewObject::MappingViewObject(QWidget* parent)
{
    _view = new MappingRowBox(parent);
    _mappingInterpretationPopUpButton = makePopUp(_view);
    _mappingInterpretationLabel = makeLabel(_view, "Mode");
    _mappingModifierPopUpButton = makePopUp(_view);
    _mappingModifierLabel = makeLabel(_view, "Shift");
    _mappingEventTypePopUpButton = makePopUp(_view);
    _mappingEventValuePopUpButton = makePopUp(_view);
    _mappingEventChannelPopUpButton = makePopUp(_view);
    _mappingChannelLabel = makeLabel(_view, "Channel");
    _mapping14BitButton = makeButton(_view, 34, "14-bit");
    _mapping14BitFineLabel = makeLabel(_view, "Fine");
    _mapping14BitFinePopUpButton = makePopUp(_view);
    _mappingTrashButton = makeButton(_view, 31, QString());
    _mappingTrashButton->setInstantaneous(true);
    _mappingReverseButton = makeButton(_view, 34, "Invert");
    _mappingLearnButton = makeButton(_view, 13, "Relearn");
}

void MappingViewObject::layout(QPoint origin, bool advanced)
{
    // The box is sized here but not shown. Under a parent that is already visible, a new box stays
    // hidden until the caller shows it.
    _view->setGeometry(origin.x(), origin.y(), kWidth, advanced ? kAdvancedHeight : kRegularHeight);
    place(_mappingLearnButton, 0, 2, kLine);
    place(_mappingEventTypePopUpButton, 0, 22, 42);
    place(_mappingEventValuePopUpButton, 0, 66, 50);
    // With a width of 256 the trash button starts at 236 and leaves 2 pixels at the right edge.
    place(_mappingTrashButton, 0, kWidth - 2 - kLine, kLine);
    // The controls for this view fill 118 to 152 and 154 to 234, just short of the trash button at
    // 236.
    if (!advanced) {
        // One line: what a performer checks after learning, and the mode they change most.
        place(_mappingEventChannelPopUpButton, 0, 118, 34);
        place(_mappingInterpretationPopUpButton, 0, 154, 80);
        // An earlier advanced layout may have shown these, so they are hidden explicitly. A
        // control added to the advanced view alone belongs in this list too.
        for (QWidget* hidden : std::initializer_list<QWidget*>{
                 _mappingInterpretationLabel, _mappingModifierPopUpButton, _mappingModifierLabel, _mappingChannelLabel,
                 _mapping14BitButton, _mapping14BitFineLabel, _mapping14BitFinePopUpButton, _mappingReverseButton})
            hidden->hide();
        return;
    }
    place(_mappingChannelLabel, 0, 120, 46);
    place(_mappingEventChannelPopUpButton, 0, 168, 34);
    place(_mappingInterpretationLabel, 1, 4, 36);
    place(_mappingInterpretationPopUpButton, 1, 42, 130);
    place(_mappingReverseButton, 1, 178, 62);
    place(_mappingModifierLabel, 2, 4, 36);
    place(_mappingModifierPopUpButton, 2, 42, 86);
    place(_mapping14BitButton, 2, 132, 54);
    place(_mapping14BitFineLabel, 2, 188, 26);
    // Ends at 252, which leaves 4 pixels to the edge of the box.
    place(_mapping14BitFinePopUpButton, 2, 214, 38);
}

OutputMappingViewObject::OutputMappingViewObject(QWidget* parent)
{
    _view = new MappingRowBox(parent);
    _omEventTypePopUpButton = makePopUp(_view);
    _omEventValuePopUpButton = makePopUp(_view);
    _omEventChannelPopUpButton = makePopUp(_view);
    _omEventChannelLabel = makeLabel(_view, "Channel");
    _omTrashButton = makeButton(_view, 31, QString());
    _omTrashButton->setInstantaneous(true);
    _omReverseButton = makeButton(_view, 34, "Invert");
}

// The first line starts at x 22, where the input row has its own kind pop-up, so the columns of
// both kinds of row line up.
void OutputMappingViewObject::layout(QPoint origin, bool advanced)
{
    _view->setGeometry(origin.x(), origin.y(), MappingViewObject::kWidth, advanced ? kAdvancedHeight : kRegularHeight);
    place(_omEventTypePopUpButton, 0, 22, 42);
    place(_omEventValuePopUpButton, 0, 66, 50);
    place(_omTrashButton, 0, MappingViewObject::kWidth - 2 - kLine, kLine);
    if (!advanced) {
        place(_omEventChannelPopUpButton, 0, 118, 34);
        place(_omReverseButton, 0, 158, 62);
        // Channel and invert are placed in both views; the caption is the one control that the
        // regular view has to hide.
        _omEventChannelLabel->hide();
        return;
    }
    place(_omEventChannelLabel, 1, 22, 46);
    place(_omEventChannelPopUpButton, 1, 70, 34);
    place(_omReverseButton, 1, 110, 62);
}

}  // namespace prasket
