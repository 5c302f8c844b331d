// The sampler panel and its pads: media dropped on a pad, pads swapped by dragging, copied and
// pasted through the clipboard, pads pressed with the mouse, and the bank, output and mix
// controls of the panel.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "SamplerPanelFixture.h"
#include "support/ClipboardLock.h"
#include "support/ContextMenuChoice.h"
#include "panels/sampler/SamplerPanelKit.h"
#include "ui/CustomLabel.h"
#include "ui/DropViews.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"

namespace prasket::test {
namespace {

using SamplerPanelTest = SamplerPanelFixture;

// Hovering and dropping are answered separately, so each case states both results. A folder shows
// why: the hover accepts it, while the drop turns it down.
TEST_F(SamplerPanelTest, ADroppedClipBecomesThePadsSampleAndOtherDropsAreRefused)
{
    const QString media = QString::fromStdString(clip());
    // The folder exists on disk, but notes.xyz is only a path inside it; the file is never
    // created.
    QTemporaryDir folder;
    const QString unknown = folder.filePath("notes.xyz");
    struct Case {
        const char* what;
        QStringList files;
        Qt::DropAction hovering;
        bool dropped;
    } cases[] = {
        {"two files at once", {media, media}, Qt::IgnoreAction, false},
        {"a file no media kind takes", {unknown}, Qt::IgnoreAction, false},
        {"a folder: welcome while hovering, refused at the drop", {folder.path()}, Qt::CopyAction, false},
        {"one clip", {media}, Qt::CopyAction, true},
    };
    // All cases use the same pad, so the clip that is taken has to come last: the refused cases
    // before it expect the pad to be still empty.
    SamplerSlotView& pad = *view->pad(1);
    for (const Case& c : cases) {
        const auto data = filesData(c.files);
        EXPECT_EQ(hover(pad, *data), c.hovering) << c.what;
        EXPECT_EQ(drop(pad, *data), c.dropped) << c.what;
        const std::optional<std::string> expected =
            c.dropped ? std::optional<std::string>(media.toStdString()) : std::nullopt;
        // The path is held in three places: the manager's current bank, the channel that plays it
        // and the pad that shows it. A refused drop must leave all three empty, and an accepted
        // one must fill them alike.
        EXPECT_EQ(manager->mediaPath(1), expected) << c.what;
        EXPECT_EQ(manager->samplerChannel(1)->mediaPath(), expected) << c.what;
        EXPECT_EQ(pad.mediaPath(), expected) << c.what;
    }
}

// Each pad gets a setting that the other lacks, a play mode on pad 0 and looping on pad 4, so the
// test can tell a swap in both directions from a plain copy.
TEST_F(SamplerPanelTest, DraggingAPadOntoAnotherSwapsMediaAndSettingsButNotOntoItself)
{
    const std::string media = clip();
    manager->loadMedia(media, 0);
    change(0, [](SamplerSettings& s) { s._playMode = kSamplePlayStop; });
    change(4, [](SamplerSettings& s) { s._loop = true; });
    view->reload();

    // The caller owns the drag data, so the unique_ptr frees it. The same data serves for both
    // hovers and for the drop.
    const std::unique_ptr<QMimeData> dragOfPad0(view->pad(0)->dragData());
    ASSERT_TRUE(dragOfPad0);
    // The answer depends on which pad the data came from: its own pad refuses it, and another pad
    // offers a move instead of the copy it offers for files.
    EXPECT_EQ(hover(*view->pad(0), *dragOfPad0), Qt::IgnoreAction) << "a pad onto itself";
    EXPECT_EQ(hover(*view->pad(4), *dragOfPad0), Qt::MoveAction);
    ASSERT_TRUE(drop(*view->pad(4), *dragOfPad0));

    EXPECT_EQ(manager->mediaPath(4), media);
    EXPECT_EQ(manager->samplerChannel(4)->mediaPath(), media);
    EXPECT_EQ(settings(4)._playMode, kSamplePlayStop);
    // Pad 4 had looping on before the drop. It must be off now, because that setting went to pad 0
    // along with the missing media.
    EXPECT_FALSE(settings(4)._loop);
    EXPECT_EQ(manager->mediaPath(0), std::nullopt);
    EXPECT_TRUE(settings(0)._loop);
    EXPECT_EQ(view->pad(4)->mediaPath(), media) << "the pads show the swap";
    EXPECT_EQ(view->pad(0)->mediaPath(), std::nullopt);
}

using SamplerPadClipboard = OwnClipboard<SamplerPanelFixture>;

// The steps build on each other: Paste has to be disabled before the first copy, and the later
// pastes overwrite pads that the earlier steps filled.
TEST_F(SamplerPadClipboard, CopyAndPasteCarryAPadsMediaAndSettings)
{
    const std::string media = clip();
    manager->loadMedia(media, 0);
    change(0, [](SamplerSettings& s) { s._playRate = 1.05; });
    change(3, [](SamplerSettings& s) { s._playMode = kSamplePlayWhileHeld; });

    // Builds the menu anew on each call, so the answer follows the clipboard of that moment. A
    // menu without a Paste item also gives false, so the later EXPECT_TRUE proves that the item is
    // there too.
    auto pasteEnabled = [&](uint32_t pad) {
        std::unique_ptr<QMenu> menu = view->pad(pad)->menuForEvent();
        for (QAction* action : menu->actions())
            if (action->text() == "Paste") return action->isEnabled();
        return false;
    };
    EXPECT_FALSE(pasteEnabled(2)) << "nothing copied yet";

    view->pad(0)->onCopy();
    EXPECT_TRUE(pasteEnabled(2));
    view->pad(2)->onPaste();
    // The pad was filled from the clipboard alone, so bank, channel and pad are each checked for
    // the path.
    EXPECT_EQ(manager->mediaPath(2), media);
    EXPECT_EQ(manager->samplerChannel(2)->mediaPath(), media);
    EXPECT_DOUBLE_EQ(settings(2)._playRate, 1.05);
    EXPECT_EQ(view->pad(2)->mediaPath(), media);

    // An empty pad travels with its settings and empties the pad it is pasted on.
    view->pad(3)->onCopy();
    view->pad(0)->onPaste();
    EXPECT_EQ(manager->mediaPath(0), std::nullopt);
    EXPECT_EQ(manager->samplerChannel(0)->mediaPath(), std::nullopt);
    EXPECT_EQ(settings(0)._playMode, kSamplePlayWhileHeld);
    // Pad 0 had the rate 1.05 and pad 3 never had one set. A paste that merged the settings would
    // have left 1.05 here.
    EXPECT_DOUBLE_EQ(settings(0)._playRate, 1.0) << "the pasted settings replace all of the pad's";

    // Data under the type that is not a wrapped document is ignored.
    auto* garbage = new QMimeData;
    garbage->setData(kSampleSlotPBType, "not an archive");
    // The clipboard takes ownership of the data, which is why it is created with new and never
    // deleted here.
    QApplication::clipboard()->setMimeData(garbage);
    view->pad(2)->onPaste();
    EXPECT_EQ(manager->mediaPath(2), media);
}

TEST_F(SamplerPanelTest, TheMenuOffersMediaItemsOnlyForAPadWithMedia)
{
    // Writes the menu as a list of titles with "-" for each separator, so one comparison covers
    // items, order and grouping.
    auto titles = [&](uint32_t pad) {
        std::unique_ptr<QMenu> menu = view->pad(pad)->menuForEvent();
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QString("-") : action->text());
        return list;
    };
    EXPECT_EQ(titles(0), (QStringList{"Copy", "Paste"}));
    manager->loadMedia(clip(), 0);
    view->reload();
    EXPECT_EQ(titles(0), (QStringList{"Copy", "Paste", "-", "Delete", "Show in File Manager", "-", "Generate Thumbnail",
                                      "Generate All Thumbnails"}));

    // Removal has to clear the bank's record and the channel; if either kept the path, the pad
    // would be only half empty.
    view->pad(0)->onRemoveMediaMenu();
    EXPECT_EQ(manager->mediaPath(0), std::nullopt);
    EXPECT_EQ(manager->samplerChannel(0)->mediaPath(), std::nullopt);
}

// The pad's menu as the performer uses it: opened by a right press on the pad (the pad runs it
// until a choice is made), the item chosen with the mouse or the keys. Its items act on the pad
// that opened it, whatever the menu's hiding does before they run.
TEST_F(SamplerPanelTest, ItemsChosenInTheOpenMenuActOnItsPad)
{
    const std::string media = clip();
    manager->loadMedia(media, 1);
    view->reload();
    view->show();
    SamplerSlotView& pad = *view->pad(1);
    // Opens the menu at the pad's middle and picks the item by its title, with the keys when
    // byKeys is true and with the mouse otherwise. A menu that could not be opened or lacks the
    // item is reported with that title.
    const auto choose = [&](const QString& title, bool byKeys) {
        EXPECT_TRUE(test::chooseFromContextMenu(pad, pad.rect().center(), title, byKeys)) << title.toStdString();
    };

    // The thumbnail's path is derived from the media's path. A file left there earlier would let
    // the check pass without any work done, so it is removed first.
    const std::string thumbnail = MediaSourceView::thumbnailPathForPath(media).toStdString();
    std::filesystem::remove(thumbnail);
    // Has to come before Delete, because the menu of a pad without media offers neither item. The
    // two choices also cover both ways of choosing, mouse first and then keys.
    choose("Generate Thumbnail", false);
    EXPECT_TRUE(std::filesystem::exists(thumbnail));
    choose("Delete", true);
    EXPECT_EQ(manager->mediaPath(1), std::nullopt);
    EXPECT_EQ(manager->samplerChannel(1)->mediaPath(), std::nullopt);
    EXPECT_FALSE(pad.mediaPath());
}

TEST_F(SamplerPanelTest, GeneratedThumbnailReplacesTheFileIcon)
{
    manager->loadMedia(clip(), 0);
    view->reload();
    SamplerSlotView& pad = *view->pad(0);
    // Loads the image before any thumbnail is made, to see the icon that stands in for it. After
    // generating, the image is loaded again to see the change.
    pad.loadMediaImage();
    EXPECT_TRUE(pad.imageNeedScaling()) << "without a thumbnail the file's icon is shown";
    pad.onGenerateThumbnail();
    pad.loadMediaImage();
    // Stops the test on a null image, since the pixel checks below would mean nothing.
    ASSERT_FALSE(pad.mediaImage().isNull());
    EXPECT_FALSE(pad.imageNeedScaling());
    // The clip is 64x48, so the thumbnail is twice as large with the same 4:3 shape, and its
    // middle is at (64, 48).
    EXPECT_EQ(pad.mediaImage().size(), QSize(128, 96));
    // The clip is green: so is the thumbnail's middle.
    const QColor middle = pad.mediaImage().pixelColor(64, 48);
    // The clip's colour 0x20E020 has green 224 and red 32. The limits 180 and 80 leave room for
    // what video coding and scaling do to it.
    EXPECT_GT(middle.green(), 180);
    EXPECT_LT(middle.red(), 80);
}

TEST_F(SamplerPanelTest, APadPressedWithTheMouseLightsExactlyWhileItsSamplePlays)
{
    // In this mode the sample plays only between press and release, so the release below has to
    // stop it.
    change(2, [](SamplerSettings& s) { s._playMode = kSamplePlayWhileHeld; });
    manager->loadMedia(clip(), 2);  // still opening: a press plays it once it has opened
    SamplerSlotView& pad = *view->pad(2);
    const QPointF centre(31, 23);
    // The event lists the left button as held, while the release further down lists no button, as
    // Qt reports real clicks.
    QMouseEvent press(QEvent::MouseButtonPress, centre, pad.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&pad, &press);
    // sendEvent returns only after the pad has handled the event, so channel and pad can be
    // compared right away. Both have to agree, after the press and after the release.
    EXPECT_TRUE(manager->samplerChannel(2)->isPlaying());
    EXPECT_TRUE(pad.isPlaying());
    QMouseEvent release(QEvent::MouseButtonRelease, centre, pad.mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&pad, &release);
    EXPECT_FALSE(manager->samplerChannel(2)->isPlaying());
    EXPECT_FALSE(pad.isPlaying());
}

TEST_F(SamplerPanelTest, BankOutputAndMixControlsActOnTheSamplerAndFollowIt)
{
    const std::string media = clip();
    // Media goes to the current bank, so bank 1 is made current just for the loading. Pad 5 then
    // has a clip in bank 1 and none in bank 0, which lets its path tell which bank the panel
    // shows.
    manager->setCurrentSamplerBank(1);
    manager->loadMedia(media, 5);
    manager->setCurrentSamplerBank(0);
    view->reload();
    EXPECT_EQ(view->pad(5)->mediaPath(), std::nullopt);

    view->bankButton(1)->sendAction();
    EXPECT_EQ(manager->currentSamplerBankIndex(), 1u);
    EXPECT_EQ(view->pad(5)->mediaPath(), media);
    // The bank buttons exclude each other: the chosen one is on and the former one has to go off.
    EXPECT_EQ(view->bankButton(1)->state(), 1);
    EXPECT_EQ(view->bankButton(0)->state(), 0);

    // A change made elsewhere (a control, a preset) shows at the next refresh.
    manager->setCurrentSamplerBank(2);
    manager->setSamplerOutputChannel(SamplerManager::kOutputDeckB);
    manager->setMix(0.25);
    // These changes bypass the panel's controls, so the panel takes them up only in this call.
    view->refresh();
    EXPECT_EQ(view->bankButton(2)->state(), 1);
    EXPECT_EQ(view->pad(5)->mediaPath(), std::nullopt);
    // The second output button belongs to deck B, and the first, pressed below, to deck A.
    EXPECT_EQ(view->outputButton(1)->state(), 1);
    EXPECT_EQ(view->outputButton(2)->state(), 0);
    EXPECT_DOUBLE_EQ(view->mixKnob()->doubleValue(), 0.25);

    view->outputButton(0)->sendAction();
    EXPECT_EQ(manager->samplerOutputChannel(), SamplerManager::kOutputDeckA);

    // The mix read-out shows whole percent, cut off rather than rounded.
    for (const auto& [value, text] : {std::pair{0.5, "50%"}, std::pair{0.999, "99%"}}) {
        // 0.999 is 99.9 percent and has to read "99%", where rounding would give "100%". Only the
        // text is cut: the manager still gets 0.999.
        view->mixKnob()->setDoubleValue(value);
        view->mixKnob()->sendAction();
        EXPECT_EQ(view->mixLabel()->string(), text) << value;
        EXPECT_DOUBLE_EQ(manager->mix(), value);
    }
}

TEST_F(SamplerPanelTest, StopAndEjectButtonsActOnTheirPad)
{
    manager->loadMedia(clip(), 6);
    view->reload();
    manager->triggerMediaOn(6);
    // Stops the test if the sample is not playing, since the stop button would then seem to work
    // without doing anything.
    ASSERT_TRUE(manager->samplerChannel(6)->isPlaying());
    view->stopButton(6)->sendAction();
    EXPECT_FALSE(manager->samplerChannel(6)->isPlaying());
    // Ejecting comes last, so that the check of the stop button is made while the pad still has
    // its media.
    view->ejectButton(6)->sendAction();
    EXPECT_EQ(manager->mediaPath(6), std::nullopt);
    EXPECT_EQ(view->pad(6)->mediaPath(), std::nullopt);
}

}  // namespace
}  // namespace prasket::test
