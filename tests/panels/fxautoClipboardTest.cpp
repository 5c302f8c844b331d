// Copy and paste of a curve, a sequencer row and a mixer FX binding through the clipboard, each
// under its own type, and what a paste does with the clipboard holding something else.
//
// The clipboard belongs to the X server: each test runs on a server of its own.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

#include "fxautoPanelFixture.h"
#include "panels/fxauto/FXSequencerView.h"
#include "panels/fxauto/MixerFXMappingEditor.h"
#include "panels/fxauto/MixerFXView.h"
#include "panels/fxauto/SequencerRowEditor.h"
#include "support/ClipboardLock.h"

namespace prasket {
namespace {

bool pasteEnabled(QMenu& menu)
{
    for (QAction* action : menu.actions())
        if (action->text() == QStringLiteral("Paste")) return action->isEnabled();
    return false;
}

void putOnClipboard(const char* type, const QByteArray& bytes)
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(type), bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

using ClipboardTest = test::OwnClipboard<test::FXAutomationPanelFixture>;

TEST_F(ClipboardTest, CurvesCopyAndPasteExactly)
{
    MappingCurveEditor from(QRect(0, 0, 256, 128)), to(QRect(0, 0, 256, 128));
    MappingGraphData curve;
    curve._numPoints = 3;
    curve._mappingPoints[0] = {{0.0f, 0.1f}, {}, {0.1f, 0.3333333f}};
    curve._mappingPoints[1] = {{0.5f, 0.9f}, {-0.2f, 0.0f}, {0.2f, -0.05f}};
    curve._mappingPoints[2] = {{1.0f, 0.25f}, {-0.125f, 0.5f}, {}};
    from.setMappingGraphData(&curve);
    int notified = 0;
    to.setActionObject([&](MappingCurveEditor*) { ++notified; });
    putOnClipboard(SequencerRowEditor::kPasteboardType, "x");
    const bool enabledBefore = pasteEnabled(*to.menuForPoint({10, 10}));
    from.onCopy();
    const bool enabledAfter = pasteEnabled(*to.menuForPoint({10, 10}));
    notified = 0;
    to.onPaste();
    EXPECT_FALSE(enabledBefore);
    EXPECT_TRUE(enabledAfter);
    EXPECT_TRUE(isEqualMappingGraphData(to.mappingGraphData(), &curve));
    EXPECT_EQ(notified, 1);
    // Data under the type that does not unwrap leaves the curve and still tells the owner.
    putOnClipboard(MappingCurveEditor::kPasteboardType, "<not an archive");
    notified = 0;
    to.onPaste();
    EXPECT_TRUE(isEqualMappingGraphData(to.mappingGraphData(), &curve));
    EXPECT_EQ(notified, 1);
}

TEST_F(ClipboardTest, ARowMovesToAnotherRow)
{
    FXSequencerView view(QRect(QPoint(0, 0), FXSequencerView::panelSize()));
    FXSequencer sequencer;  // detaches the view when it goes, before the view does
    sequencer.setFXSequencerView(&view);
    MappingEffectData& one = *sequencer.mappingEffectData(1);
    one._title = "Wobble";
    one._fxID = "Invert";
    one._blendModeID = "Screen";
    one._beatLength = 4;
    one._parameterGraphs[1]._mappingPoints[0]._point = {0.25f, 0.75f};
    setFXSequenceStep(sequencer.fxSequenceData(), 5, 0, true);
    bool enabled = false;
    view.rowEditor(1)->onCopy();
    enabled = pasteEnabled(*view.rowEditor(5)->menuForEvent());
    view.rowEditor(5)->onPaste();
    EXPECT_TRUE(enabled);
    const MappingEffectData& five = *sequencer.mappingEffectData(5);
    EXPECT_EQ(five._title, "Wobble");
    EXPECT_EQ(five._fxID, "Invert");
    EXPECT_EQ(five._blendModeID, "Screen");
    EXPECT_EQ(five._beatLength, 4u);
    EXPECT_TRUE(isEqualMappingGraphData(&five._mixGraph, &one._mixGraph));
    EXPECT_TRUE(isEqualMappingGraphData(&five._parameterGraphs[1], &one._parameterGraphs[1]));
    EXPECT_TRUE(view.rowEditor(5)->hasActiveMapping());
    // The panel reloaded: row 5's first step shows over its whole group of four.
    EXPECT_EQ(view.grid()->button(5, 3)->state(), 1);

    // Another type on the clipboard: no paste. Data that does not parse: nothing changes.
    putOnClipboard(MixerFXMappingEditor::kPasteboardType, "x");
    enabled = pasteEnabled(*view.rowEditor(5)->menuForEvent());
    putOnClipboard(SequencerRowEditor::kPasteboardType, "garbage");
    view.rowEditor(6)->onPaste();
    EXPECT_FALSE(enabled);
    EXPECT_EQ(sequencer.mappingEffectData(6)->_title, "FX");
}

TEST_F(ClipboardTest, AMixerBindingCopiesEvenAtItsDefaults)
{
    MixerFXView view(QRect(QPoint(0, 0), MixerFXView::panelSize()));
    MixerFX mixerFX;  // detaches the view when it goes, before the view does
    mixerFX.setMixerFXView(&view);
    MixerFXMapping& source = *mixerFX.mappingIndex(0, 1, 1);  // mid CCW B
    source._title = "Tunnel";
    source._fxID = "Invert";
    source._blendModeID = "Add";
    source._parameters[1]._type = MixerFXMappingGraphData::kBeats;
    source._parameters[1]._beatLength = 8;
    source._parameters[1]._graphs[2]._mappingPoints[0]._point = {0.5f, 0.125f};
    MixerFXMapping& target = *mixerFX.mappingIndex(3, 4, 0);  // FX mapping 4 A
    view.bindingButton(5)->onCopy();
    view.bindingButton(16 + 2 * 3)->onPaste();
    EXPECT_TRUE(isEqualMixerFXMapping(&target, &source));
    EXPECT_TRUE(view.bindingButton(16 + 2 * 3)->hasActiveMapping());

    // A default binding is copied too, and pasting it puts another back to the defaults.
    MixerFXMapping& named = *mixerFX.mappingIndex(1, 2, 1);  // lo CW B
    named._title = "Flash";
    named._fxID = "Invert";
    bool enabled = true;
    view.bindingButton(0)->onCopy();
    view.bindingButton(8 + 3)->onPaste();
    putOnClipboard(SequencerRowEditor::kPasteboardType, "x");
    enabled = pasteEnabled(*view.bindingButton(0)->menuForEvent());
    const MixerFXMapping defaults;
    EXPECT_TRUE(isEqualMixerFXMapping(&named, &defaults));
    EXPECT_FALSE(view.bindingButton(8 + 3)->hasActiveMapping());
    EXPECT_FALSE(enabled);
}

}  // namespace
}  // namespace prasket
