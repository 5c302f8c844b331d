// Draws the mixer's three panels (effect, transition, transport) in each theme into one PNG
// per theme, so that they can be looked at without running the program:
//   ui-gallery-mixer [out.png]   (default ui-gallery-mixer.png; also -light.png and -flat.png)
// The effect panels are attached to real effect slots showing an effect with two parameters,
// one of them mapped (so its graph shows); the transition panel has Random chosen.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "GallerySheet.h"
#include "effects/EffectUtils.h"
#include "effects/FXManager.h"
#include "effects/FXVariableManager.h"
#include "effects/TransitionManager.h"
#include "effects/TransitionVariableManager.h"
#include "panels/mixer/FXViewObject.h"
#include "panels/fxauto/MappingGraph.h"
#include "panels/mixer/TransitionViewObject.h"
#include "panels/mixer/TransportViewObject.h"
#include "platform/UserDefaults.h"
#include "ui/BeatView.h"
#include "ui/ColorManager.h"
#include "ui/ControlMapHelper.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/RoundedDoubleSlider.h"
#include "ui/RoundedSlider.h"
#include "ui/TitledValueReporter.h"
#include "ui/UIFonts.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

using namespace prasket;

namespace {

// Builds effect, transition and transport panels, puts them into chosen states through their
// managers and controls, and stacks grabs of them under captions in one image per theme. The main
// function first registers the effect titles and creates the default variable managers, which
// writeSheet and effectWithTwoValues read. Each writeSheet call sets the theme, builds its panels
// afresh, waits for their displays to settle and then measures and paints. The shared managers are
// released once the last sheet's panels are gone.
constexpr int kMargin = 12;
// Height of the strip above each view. The text's rectangle takes 14 of the 16 pixels, which
// leaves 2 between it and the view.
constexpr int kCaption = 16;

// The first effect whose two parameters are both in use.
uint32_t effectWithTwoValues()
{
    // Needs the default manager that main creates before the first sheet. The search covers tags 1
    // to 29, within the capacity of 30 given there, and falls back to tag 1 if none has both
    // values enabled.
    const FXVariableManager* defaults = FXVariableManager::defaultManager();
    for (uint32_t tag = 1; tag < 30; ++tag)
        if (defaults->getFXValueEnabled(tag, 0) && defaults->getFXValueEnabled(tag, 1)) return tag;
    return 1;
}

bool writeSheet(const std::string& output, const std::shared_ptr<UITheme>& theme, const QColor& paper)
{
    // Set before a panel exists, so that the panels are built as well as painted under this theme.
    UIThemeManager::defaultThemeManager().setTheme(theme);
    const std::vector<uint32_t> effectTags = EffectUtils::sharedEffectUtils().allTags();

    // Declared ahead of the view objects attached to them. Locals are destroyed in reverse order,
    // so the views go first and never outlive their slots.
    std::unique_ptr<FXManager> effectSlots[3];
    std::unique_ptr<FXViewObject> effects[3];
    for (unsigned slot = 0; slot < 3; ++slot) {
        effectSlots[slot] = std::make_unique<FXManager>(30);
        effectSlots[slot]->setDeckIndex(slot);
        effects[slot] = FXViewObject::fxViewObject(slot, effectTags);
        effects[slot]->attach(*effectSlots[slot]);
        effectSlots[slot]->SAFEUpdateSelect(effectWithTwoValues());
        // Gives the three panels visibly different mixes: 0.3, 0.6 and 0.9.
        effectSlots[slot]->SAFEUpdateMix(0.3 + 0.3 * slot);
        effectSlots[slot]->SAFEUpdateValue(0, 0.7);
        // The second parameter follows the deck's bass through a mapping.
        effectSlots[slot]->SAFEUpdateControlSource(1, fxControlTypeForDeck(9, slot));
        effectSlots[slot]->SAFEUpdateMapping(1, {230, 40, 200, 50});
        effectSlots[slot]->updateGUI(0);
        effects[slot]->fxMappingGraph2()->setMappedX(0.45);
        // The beat counts from 0 here and from 1 in the captions: slot 0 shows beat 1 and slot 2
        // shows beat 3.
        effects[slot]->fxBeatView()->setBeat(float(slot));
    }
    effects[1]->fxBeatView()->setEnabled(false);  // a deck without media

    const std::vector<uint32_t> transitionTags = {1, 6, 18, TransitionManager::kRandomTag};
    TransitionManager transition(31);
    transition.setTransitionTags(transitionTags);
    // A settings file of the tool's own, in the home folder or in /tmp if HOME is unset. The panel
    // is given a pointer to this object, so it is declared first and outlives the panel.
    platform::UserDefaults links(std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") +
                                 "/.ui-gallery-mixer.conf");
    // Stored before the panel is created, so the panel finds the link already switched on.
    links.setBool(true, "linkCueFaderToXFader");
    auto transitionPanel = TransitionViewObject::transitionViewObject(transitionTags, &links);
    transitionPanel->attach(transition);
    // Random is the selected entry, while tag 18, passed to the two calls below, stands for the
    // transition it picked. The two are separate values, and the caption names the picked one.
    transition.SAFEUpdateSelect(TransitionManager::kRandomTag);
    transition.updateGUI(0, 18);
    transitionPanel->setRandomTransitionTitle(18);
    transitionPanel->transitionSlider()->setDoubleValue(0.35);
    transitionPanel->transitionUpfaderB()->setDoubleValue(0.6);
    transitionPanel->linkUpfaderAButton()->setState(1);

    std::unique_ptr<TransportViewObject> transports[2];
    for (unsigned deck = 0; deck < 2; ++deck) {
        transports[deck] = TransportViewObject::transportViewObject(deck);
        transports[deck]->setUpButtons();
        // Deck B's progress slider is disabled but still gets a value, so the sheet shows how a
        // disabled slider looks.
        transports[deck]->transportProgressSlider()->setEnabled(deck == 0);
        transports[deck]->transportProgressSlider()->setDoubleValue(0.4);
        transports[deck]->transportRateKnob()->setDoubleValue(deck == 0 ? 0.0 : 0.5);
    }
    transports[1]->transportRewindButton()->setState(1);
    // The captions show values for a moment after a change; the sheet shows them at rest, except
    // deck B's rate, which shows its reporter at work.
    QElapsedTimer rest;
    rest.start();
    // Timers fire only while events are processed, so a plain sleep would leave the changed values
    // on show. The wait is made for each sheet, which adds at least 4.5 seconds over three themes.
    while (rest.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Done after the wait, and latched, so that this one read-out still shows its value when the
    // view is grabbed.
    transports[1]->transportRateValueReporter()->setLatchValue(true);
    transports[1]->transportRateValueReporter()->updateValue();

    // Borrows its pointers: the views belong to the panel objects above, which stay alive until
    // the sheet is saved.
    struct Shown {
        QWidget* view;
        const char* caption;
    };
    const Shown shown[] = {{effects[0]->view(), "Effect, deck A (beat 1)"},
                           {effects[1]->view(), "Effect, deck B (no media: lamps off)"},
                           {effects[2]->view(), "Effect, output (beat 3)"},
                           {transitionPanel->view(), "Transition: Random picked Cube, cue link on"},
                           {transports[0]->view(), "Transport, deck A"},
                           {transports[1]->view(), "Transport, deck B: rewinding, no progress"}};
    // Starts with one margin, then adds each view's height plus 16 for the caption and 12 for the
    // gap, so a view 100 high takes 128. The drawing loop below moves y by the same steps.
    int height = kMargin;
    int width = 0;
    for (const Shown& s : shown) {
        height += s.view->height() + kCaption + kMargin;
        width = std::max(width, s.view->width());
    }
    QImage image(width + 2 * kMargin, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(paper);
    QPainter painter(&image);
    int y = kMargin;
    for (const Shown& s : shown) {
        painter.setPen(Qt::white);
        painter.setFont(interfaceFont("Helvetica", 10));
        painter.drawText(QRect(kMargin, y, width, kCaption - 2), Qt::AlignLeft | Qt::AlignVCenter, s.caption);
        y += kCaption;
        // The views are never shown on their own, so their style is applied here explicitly before
        // the grab.
        s.view->ensurePolished();
        painter.drawPixmap(kMargin, y, s.view->grab());
        y += s.view->height() + kMargin;
    }
    painter.end();
    return gallery::saveSheet(image, QString::fromStdString(output), "ui-gallery-mixer");
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    const QString output = QString::fromStdString(argc > 1 ? argv[1] : "ui-gallery-mixer.png");
    // Turns out.png into out-light.png or out-flat.png. The dark sheet keeps the plain name.
    const auto named = [&](const char* suffix) { return QString(output).replace(".png", suffix).toStdString(); };

    // The titles have to be registered before the first sheet, because writeSheet builds its
    // effect menus from the tags known at that time.
    for (const char* title : EffectUtils::builtInTitles())
        EffectUtils::sharedEffectUtils().addTitle(title, nullptr);
    FXVariableManager::createDefaultManagerWithCapacity(30);
    TransitionVariableManager::createDefaultManagerWithCapacity(31);

    // The && stops at the first sheet that can't be saved, so later themes are then not drawn.
    const bool written =
        writeSheet(output.toStdString(), std::make_shared<UIRetroDarkTheme>(), QColor(20, 20, 20)) &&
        writeSheet(named("-light.png"), std::make_shared<UIRetroLightTheme>(), QColor(200, 200, 200)) &&
        writeSheet(named("-flat.png"), std::make_shared<UIPrasket12Theme>(), QColor(128, 128, 128));
    // Each sheet's panels were locals of writeSheet and are gone by now, so nothing drawn still
    // uses the shared managers released here.
    UIThemeManager::cleanUpDefaultThemeManager();
    ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
    FXVariableManager::releaseDefaultManager();
    TransitionVariableManager::releaseDefaultManager();
    return written ? 0 : 1;
}
