// The composition parameter panels over a real composition runtime on a headless GL context and
// the real control table: which inputs get which controls, the four ways values flow, and the
// stack of panels with its locking rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <memory>

#include "composition/IsfRenderer.h"
#include "control/ControlDefinition.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "panels/media/ColorWell.h"
#include "panels/media/CompositionParametersView.h"
#include "panels/media/ImageWell.h"
#include "panels/media/MappedParameterLabel.h"
#include "panels/media/RenderParametersView.h"
#include "support/EglContext.h"
#include "support/GLTestUtils.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlMapHelper.h"
#include "ui/ControllableControls.h"

namespace prasket {
namespace {

// The time the control code sees in these tests. It moves only when a test assigns it, so whether
// a change came before or after a panel was made is exact and does not depend on how fast the test
// runs.
double fakeNow = 100.0;
double fakeClock()
{
    return fakeNow;
}

// Every kind of input once, and an input the program feeds (left out).
const char* kEveryKind = R"(/*{"ISFVSN": "2", "INPUTS": [
    {"NAME": "Deck", "TYPE": "float", "MIN": 0, "MAX": 1},
    {"NAME": "level", "TYPE": "float", "MIN": 0, "MAX": 2, "DEFAULT": 0.5, "LABEL": "Level"},
    {"NAME": "free", "TYPE": "float", "DEFAULT": 3},
    {"NAME": "flip", "TYPE": "bool", "DEFAULT": true},
    {"NAME": "tint", "TYPE": "color", "DEFAULT": [1, 0, 0, 1]},
    {"NAME": "centre", "TYPE": "point2D", "DEFAULT": [0.25, 0.75]},
    {"NAME": "count", "TYPE": "long", "MIN": 0, "MAX": 9, "DEFAULT": 3},
    {"NAME": "picture", "TYPE": "image"}
]}*/
void main() { gl_FragColor = vec4(level, float(flip), tint.b + centre.x + free + float(count), 1.0); }
)";

// Writes a composition with inputs n0, n1 and so on, each a float from -1 to 1 without a default.
// The shader reads n0, so count must be at least 1 for it to compile.
std::string rangedNumbers(int count)
{
    std::string inputs;
    for (int i = 0; i < count; ++i)
        inputs += std::string(i ? "," : "") + R"({"NAME": "n)" + std::to_string(i) +
                  R"(", "TYPE": "float", "MIN": -1, "MAX": 1})";
    return R"(/*{"ISFVSN": "2", "INPUTS": [)" + inputs + "]}*/\nvoid main() { gl_FragColor = vec4(n0); }\n";
}

class MediaParametersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        context = std::make_unique<test::EglContext>();
        if (!context->valid()) GTEST_SKIP() << "no GL context: " << context->error();
        ASSERT_TRUE(context->makeCurrent());
        setControlClock(&fakeClock);
        fakeNow = 100.0;
        createControlDefinitions();
        ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(&manager);
    }
    // Also runs when SetUp skipped the test, so the context may be null here. The panel and the
    // renderers go first, while the GL context they were made under still exists; the shared
    // helper manager is cleaned up before the control manager it points to is destroyed with the
    // fixture.
    void TearDown() override
    {
        panel.reset();
        renderers.clear();
        if (!context) return;
        ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
        freeControlDefinitions();
        setControlClock(nullptr);
    }

    // Parses the text and builds a 32 x 32 renderer. The fixture keeps ownership, so the returned
    // pointer stays good until TearDown, also when more renderers are added. The text must parse:
    // the check only records a failure, and the document is used right after it.
    IsfRenderer* renderer(const std::string& text)
    {
        IsfReadResult read = parseIsf(text);
        EXPECT_TRUE(read.document) << read.error.text();
        IsfError failure;
        renderers.push_back(IsfRenderer::create(std::move(*read.document), Size{32, 32}, &failure));
        EXPECT_TRUE(renderers.back()) << failure.text();
        return renderers.back().get();
    }
    // Replaces the panel of an earlier call, which makes the earlier reference invalid. The input
    // named Deck is the one to leave out. The channel chooses the parameter keys: 0 gives those
    // starting with PA, 1 those starting with PB.
    CompositionParametersView& makePanel(IsfRenderer* source, int channel = 0)
    {
        panel = std::make_unique<CompositionParametersView>(source->document().inputs, std::vector<std::string>{"Deck"},
                                                            *ControlKeyUtils::parameterButtonKeys(channel),
                                                            *ControlKeyUtils::parameterSliderKeys(channel));
        return *panel;
    }
    // Points into the control table itself, which TearDown frees, so tests look a record up when
    // they need it.
    static ControlDefinition* record(const std::string& key)
    {
        return controlDefinitionAt(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key));
    }
    // A change from outside the widgets (MIDI), stamped with the current time.
    static void moveFromOutside(const std::string& key, double value)
    {
        // The value is in the control's own range from 0 to 1, not in the input's. The stamp is
        // what marks it as a change from outside; the panel's own writes leave it alone.
        ControlDefinition* definition = record(key);
        setControlDefinitionValue(definition, value);
        definition->_updateFlag = fakeNow;
    }
    // One frame's exchange with the composition: first the edits queued by the widgets, then the
    // controls moved from outside. All of it happens under the panel's lock, without which
    // controlUpdate pushes nothing.
    void pushEdits(IsfRenderer* target)
    {
        panel->lock();
        panel->controlUpdate(target);
        panel->finishUpdate();
        panel->updateControlDefinitions(&manager, target);
        panel->unlock();
    }

    // Declared first and so destroyed last, after anything that may still hold GL objects.
    std::unique_ptr<test::EglContext> context;
    ControlManager manager;
    std::vector<std::unique_ptr<IsfRenderer>> renderers;
    std::unique_ptr<CompositionParametersView> panel;
};

TEST_F(MediaParametersTest, EachShowableInputGetsItsControlAndTheMappableOnesTheirParameterControls)
{
    CompositionParametersView& view = makePanel(renderer(kEveryKind), 1);
    EXPECT_TRUE(dynamic_cast<ControllableSlider*>(view.controlForInput("level")));
    EXPECT_TRUE(dynamic_cast<QLineEdit*>(view.controlForInput("free")));  // no range: a field, never mapped
    EXPECT_TRUE(dynamic_cast<ControllableButton*>(view.controlForInput("flip")));
    EXPECT_TRUE(dynamic_cast<ColorWell*>(view.controlForInput("tint")));
    // A point has one widget for the input, with a field for each coordinate inside it.
    EXPECT_EQ(view.controlForInput("centre")->findChildren<QLineEdit*>().size(), 2);
    EXPECT_TRUE(dynamic_cast<QLineEdit*>(view.controlForInput("count")));
    EXPECT_TRUE(dynamic_cast<ImageWell*>(view.controlForInput("picture")));
    EXPECT_EQ(view.controlForInput("Deck"), nullptr);
    // Eight inputs are declared and Deck is left out. The first label shows the input's LABEL, not
    // its NAME.
    ASSERT_EQ(view.labels().size(), 7u);
    EXPECT_EQ(view.labels()[0]->text(), "Level");

    // Of the seven only the ranged float and the bool can be mapped. Sliders and buttons are
    // numbered separately, so each is number 1 of its kind.
    ASSERT_EQ(view.controlledObjects().size(), 2u);
    EXPECT_EQ(view.controlledObjects()[0].externalControlKey(), "PBS1");
    EXPECT_EQ(view.controlledObjects()[0].externalControlID(), 1310u);
    EXPECT_EQ(view.controlledObjects()[1].externalControlKey(), "PBB1");
    EXPECT_EQ(view.controlledObjects()[1].externalControlID(), 1214u);
    ASSERT_EQ(view.mappingControls().size(), 2u);
    EXPECT_EQ(view.mappingControls()[0]->title(), "Slider 1");
    EXPECT_EQ(view.mappingControls()[1]->title(), "Button 1");
    EXPECT_GT(view.minimumSize().width(), 150);
    // Seven inputs are shown: six heights of 25, one of 76, and 20 more make 246.
    EXPECT_EQ(view.minimumSize().height(), 6 * 25 + 76 + 20);
}

TEST_F(MediaParametersTest, PastThirtyTwoSlidersTheRestHaveNoParameterControl)
{
    // Forty sliders against 32 keys: n0 to n31 get PAS1 to PAS32. The other eight keep a working
    // slider whose key is undefined.
    CompositionParametersView& view = makePanel(renderer(rangedNumbers(40)));
    EXPECT_TRUE(dynamic_cast<ControllableSlider*>(view.controlForInput("n39")));
    ASSERT_EQ(view.controlledObjects().size(), 32u);
    EXPECT_EQ(view.controlledObjects().back().externalControlKey(), "PAS32");
    EXPECT_EQ(view.mappingControls().back()->title(), "Slider 32");
    EXPECT_EQ(static_cast<ControllableSlider*>(view.controlForInput("n39"))->controlMapHelper()->controlKey(),
              kUndefinedControlKey);

    // Without inputs the panel still has one label, which says so, instead of being blank.
    CompositionParametersView empty(std::vector<IsfInput>{}, {}, {}, {});
    ASSERT_EQ(empty.labels().size(), 1u);
    EXPECT_EQ(empty.labels()[0]->text(), "No controls available");
}

TEST_F(MediaParametersTest, PanelEditsReachTheCompositionOnTheNextFrameTheLaterEditWinning)
{
    IsfRenderer* target = renderer(kEveryKind);
    CompositionParametersView& view = makePanel(target);
    auto* slider = static_cast<ControllableSlider*>(view.controlForInput("level"));
    slider->triggerAction(QAbstractSlider::SliderToMaximum);  // as a user's key press does
    slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    // The default is on, so one click turns it off.
    static_cast<ControllableButton*>(view.controlForInput("flip"))->click();
    static_cast<ColorWell*>(view.controlForInput("tint"))->takeColor(QColor::fromRgbF(0.0f, 0.5f, 1.0f, 1.0f));
    const auto fields = view.controlForInput("centre")->findChildren<QLineEdit*>();
    fields[1]->setText("0.5");
    // setText does not emit editingFinished; that signal comes from the user's Return or a change
    // of focus, so the test emits it.
    emit fields[1]->editingFinished();
    auto* free = static_cast<QLineEdit*>(view.controlForInput("free"));
    free->setText("7.25");
    emit free->editingFinished();
    free->setText("not a number");  // refused by the field: the last good value stays queued
    emit free->editingFinished();

    // The slider was moved twice and free was edited twice, but the queue keeps one entry for each
    // input: level, flip, tint, centre and free.
    EXPECT_EQ(view.pendingUpdates().size(), 5u);
    view.controlUpdate(target);  // without the panel lock nothing is pushed
    EXPECT_DOUBLE_EQ(target->inputNumber("level"), 0.5);
    pushEdits(target);
    // The slider has 1000 steps for the range 0 to 2. It went to its maximum and back by one page
    // step, so a page step of 100, say, would give 2 - 0.2 = 1.8.
    EXPECT_NEAR(target->inputNumber("level"), 2.0 - 2.0 * slider->pageStep() / 1000.0, 1e-9);
    EXPECT_EQ(target->inputNumber("flip"), 0.0);
    const std::vector<double> tint = target->inputValue("tint");
    ASSERT_EQ(tint.size(), 4u);
    // QColor keeps its components as 16-bit integers, so 0.5 does not come back exactly.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(tint[i], (std::vector<double>{0.0, 0.5, 1.0, 1.0})[i], 1e-3) << i;
    // Only the second field was edited; the first coordinate keeps its default of 0.25.
    EXPECT_EQ(target->inputValue("centre"), (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(target->inputNumber("free"), 7.25);
    EXPECT_TRUE(view.pendingUpdates().empty());

    // The slider wrote its control at once, without a change stamp, so it is not moved back.
    EXPECT_NEAR(record("PAS1")->_doubleValue, slider->normalisedValue(), 1e-12);
    EXPECT_EQ(record("PAS1")->_updateFlag, 0.0);
    EXPECT_FALSE(record("PAB1")->_boolValue);
}

TEST_F(MediaParametersTest, AControlMovedFromOutsideReachesTheCompositionAndThenTheWidget)
{
    IsfRenderer* target = renderer(kEveryKind);
    // Stamped 100, while the panel is made at 101. A change older than the panel is not taken
    // over, so level stays at its default of 0.5.
    moveFromOutside("PAS1", 0.9);  // before the panel existed: not applied
    fakeNow = 101.0;
    CompositionParametersView& view = makePanel(target);
    pushEdits(target);
    EXPECT_DOUBLE_EQ(target->inputNumber("level"), 0.5);

    fakeNow = 102.0;
    moveFromOutside("PAS1", 0.75);
    moveFromOutside("PAB1", 0.0);
    pushEdits(target);
    // The control's 0.75 is scaled to the input's range of 0 to 2, which gives 1.5.
    EXPECT_DOUBLE_EQ(target->inputNumber("level"), 1.5);
    EXPECT_EQ(target->inputNumber("flip"), 0.0);
    // Sets a different value behind the panel's back. The stamp of 102 has been dealt with
    // already, so the next frame must not bring 1.5 back.
    target->setInputValue("level", 0.1);
    pushEdits(target);  // the same change is applied once
    EXPECT_DOUBLE_EQ(target->inputNumber("level"), 0.1);

    auto* slider = static_cast<ControllableSlider*>(view.controlForInput("level"));
    view.updateGUIToControlDefinitions(&manager);  // without the lock: nothing
    // The composition has changed but the widget has not: 250 of 1000 is still the default, 0.5 in
    // a range of 2.
    EXPECT_EQ(slider->value(), 250);
    view.lock();
    view.updateGUIToControlDefinitions(&manager);
    view.unlock();
    EXPECT_EQ(slider->value(), 750);
    EXPECT_FALSE(static_cast<ControllableButton*>(view.controlForInput("flip"))->isChecked());
    // If moving the widget counted as an edit, the value would be queued and sent back to the
    // composition it came from.
    EXPECT_TRUE(view.pendingUpdates().empty()) << "moving the widget sent its action";
}

TEST_F(MediaParametersTest, ADroppedPictureReachesTheCompositionTheRightWayUp)
{
    IsfRenderer* target = renderer(R"(/*{"ISFVSN": "2", "INPUTS": [{"NAME": "picture", "TYPE": "image"}]}*/
void main() { gl_FragColor = IMG_NORM_PIXEL(picture, isf_FragNormCoord); }
)");
    CompositionParametersView& view = makePanel(target);
    QImage picture(8, 8, QImage::Format_RGB32);  // red above, blue below
    picture.fill(Qt::blue);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    // A null image is refused, and the result tells the caller so.
    EXPECT_FALSE(static_cast<ImageWell*>(view.controlForInput("picture"))->takeImage(QImage()));
    ASSERT_TRUE(static_cast<ImageWell*>(view.controlForInput("picture"))->takeImage(picture));
    pushEdits(target);

    test::RectFramebuffer output(32, 32);
    ASSERT_TRUE(target->renderToTexture(output.texture(), 0.0)) << target->lastError();
    // The output is 32 rows high and GL counts them from the bottom, so row 28 is near the top and
    // must show the picture's red half.
    EXPECT_EQ(output.pixel(16, 28), (test::RGBA{255, 0, 0, 255}));  // the top (GL rows go up)
    EXPECT_EQ(output.pixel(16, 3), (test::RGBA{0, 0, 255, 255}));
    // Taking the textures hands them to the caller, who has to delete them while the GL context is
    // current.
    const std::vector<unsigned> textures = view.takeTextures();
    ASSERT_EQ(textures.size(), 1u);
    glDeleteTextures(1, textures.data());
}

TEST_F(MediaParametersTest, ANewPanelHandsItsStartingValuesToTheControlTable)
{
    CompositionParametersView& view = makePanel(renderer(kEveryKind));
    view.lock();
    view.updateControlDefinitionsToComposition(&manager);
    view.unlock();
    // The default of 0.5 in a range of 0 to 2 is 0.25 for the control. The stamp stays 0, so the
    // panel does not take its own starting value for a change from outside.
    EXPECT_DOUBLE_EQ(record("PAS1")->_doubleValue, 0.25);
    EXPECT_TRUE(record("PAB1")->_boolValue);
    EXPECT_EQ(record("PAS1")->_updateFlag, 0.0);
}

TEST_F(MediaParametersTest, TheStackAddsAndRemovesPanelsOnlyUnderItsLock)
{
    IsfRenderer* first = renderer(kEveryKind);
    IsfRenderer* second = renderer(rangedNumbers(3));
    RenderParametersView stack;
    const std::vector<std::string> none;
    // The empty lists mean that no input is left out and no parameter keys are given.
    stack.addRenderer(first, "First", none, none, none);  // not locked
    EXPECT_EQ(stack.boxCount(), 0);
    stack.lock();
    stack.addRenderer(first, "First", none, none, none);
    stack.addRenderer(first, "Again", none, none, none);  // already there
    stack.addRenderer(second, "", none, none, none);      // no title
    stack.addRenderer(nullptr, "Nothing", none, none, none);
    stack.addRenderer(second, "Second", none, none, none);
    // Of the five calls under the lock only two add a box: a renderer already in the stack, an
    // empty title and a null renderer are each passed over.
    ASSERT_EQ(stack.boxCount(), 2);
    EXPECT_EQ(stack.box(0)->title(), "First");
    // The boxes stand directly on one another inside a margin of 10, and all take the same width.
    // The best size adds that margin on both sides, hence the 20.
    EXPECT_EQ(stack.box(1)->pos(), QPoint(10, 10 + stack.box(0)->height()));
    EXPECT_EQ(stack.box(0)->width(), stack.box(1)->width());
    EXPECT_EQ(stack.bestSize(),
              QSize(stack.box(0)->width() + 20, stack.box(0)->height() + stack.box(1)->height() + 20));
    EXPECT_TRUE(stack.viewForRenderer(second));

    stack.removeRenderer(first);
    ASSERT_EQ(stack.boxCount(), 1);
    EXPECT_EQ(stack.box(0)->title(), "Second");
    // The remaining box moves up into the place of the removed one.
    EXPECT_EQ(stack.box(0)->pos(), QPoint(10, 10));
    stack.unlock();
    // The panel is still in the stack; a null result here only means that the caller does not hold
    // the lock.
    EXPECT_EQ(stack.viewForRenderer(second), nullptr);  // not locked

    // The two-step removal: the composition is dropped at once, its box later.
    ASSERT_TRUE(stack.tryLock());
    stack.removeStep1_Renderers();
    // After the first step the renderer can no longer be found, even under the lock, while its box
    // is still counted. The second step removes the box, and an empty stack asks for no space, not
    // even its margins.
    EXPECT_EQ(stack.viewForRenderer(second), nullptr);
    EXPECT_EQ(stack.boxCount(), 1);
    stack.removeStep2_Views();
    EXPECT_EQ(stack.boxCount(), 0);
    EXPECT_EQ(stack.bestSize(), QSize(0, 0));
    stack.unlock();
}

}  // namespace
}  // namespace prasket
