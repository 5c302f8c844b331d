// The media bank view over a real bank with clips made by ffmpeg: slot geometry, drops of files
// and folders, clicks that load, the random pick, the context menu's actions and the trash.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "composition/CompositionSource.h"
#include "core/PerformerProblems.h"
#include "media/DVInputSource.h"
#include "media/DVScratchSource.h"
#include "media/ImageSource.h"
#include "media/MediaBank.h"
#include "media/VideoSource.h"
#include "panels/media/MediaBankPanel.h"
#include "panels/media/MediaBankView.h"
#include "support/ContextMenuChoice.h"
#include "support/MediaFixtures.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlMapHelper.h"
#include "ui/DropViews.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

// Wraps local paths as file URLs, the form in which a file manager's drag carries files. The
// caller owns the result and has to keep it alive for as long as the view is handed data.get().
std::unique_ptr<QMimeData> filesData(const std::vector<fs::path>& files)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const fs::path& file : files)
        urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    data->setUrls(urls);
    return data;
}

// Sends one mouse event straight to the widget. sendEvent is synchronous, so the widget's handler
// has finished when this returns and the caller can check the outcome on the next line. The point
// is in the widget's own coordinates; the global position is derived from it.
void mouse(QWidget& widget, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt reports in buttons() what is held after the event. On a release the button is already up,
    // so the held set is empty, while button() still names the one that was let go.
    QMouseEvent event(type, QPointF(point), widget.mapToGlobal(QPointF(point)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
    QApplication::sendEvent(&widget, &event);
}

class MediaBankViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        VideoSource::load();
        ImageSource::load();
        CompositionSource::load();
        DVInputSource::load();
        DVScratchSource::load();
        view = std::make_unique<MediaBankView>();
        // At 860 x 38 the slots come out 50 wide with gaps of 4, so slot n starts at 54 * n. The
        // points written out in the tests count on this size.
        view->setGeometry(0, 0, 860, 38);
        view->setBank(&bank);
        // Loads are only recorded, in order, so a test can compare exactly which paths a click
        // asked for.
        view->setLoadAction([this](const std::string& path) { loaded.push_back(path); });
    }

    // Distinct media files in a folder of the test's own (the bank tells items apart by path).
    fs::path clip(const std::string& name)
    {
        // The static makes the one-second grey clip once per run of the program; later calls only
        // copy it. A test can therefore have many distinct paths at the cost of one encoding.
        static const fs::path source = test::mediaFixture(
            "bank-grey.mov", {"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=10:d=1", "-c:v", "mjpeg"});
        const fs::path target = folder() / name;
        // The folder is shared by all tests of this fixture, so a file of the same name may still
        // be lying there; without overwriting, copy_file would throw.
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        return target;
    }
    // Needs HOME to be set in the environment. Creating a directory that already exists is no
    // error, so this can be called as often as wanted.
    fs::path folder()
    {
        const fs::path path = fs::path(std::getenv("HOME")) / "bank-view";
        fs::create_directories(path);
        return path;
    }
    // Gives one entry for each slot, with an empty string for an empty one, so that the index into
    // the result is the slot number.
    std::vector<std::string> slotPaths() const
    {
        std::vector<std::string> paths;
        for (int slot = 0; slot < MediaBank::kSlotCount; ++slot)
            paths.push_back(bank.itemAtIndex(slot) ? bank.itemAtIndex(slot)->path() : "");
        return paths;
    }
    // Plays a whole drag: the view is asked whether it takes the data, told where the pointer is,
    // then given the drop. performDrop has no position of its own, so the target slot is the one
    // from the last dragUpdated. A negative slot puts the pointer outside the view, over no slot.
    // A failing ASSERT leaves only this helper, not the test that called it.
    void drop(const std::vector<fs::path>& files, int slot)
    {
        const auto data = filesData(files);
        ASSERT_EQ(view->dragOperation(data.get()), Qt::CopyAction);
        view->dragUpdated(data.get(), slot < 0 ? QPoint(-5, -5) : view->mediaRect(slot).center());
        EXPECT_TRUE(view->performDrop(data.get()));
        // The drag must not leave its target slot selected once the drop is done.
        EXPECT_EQ(view->selectedMediaNum(), -1);
    }

    // Declared before the view, which gets its address in SetUp. Members are destroyed in reverse
    // order, so the bank outlives the view.
    MediaBank bank;
    std::unique_ptr<MediaBankView> view;
    std::vector<std::string> loaded;
};

TEST_F(MediaBankViewTest, SlotsShareTheWidthAndTheSpareGoesIntoTheGaps)
{
    // The slot width is what 16 slots get after 15 gaps of at least 4, rounded down. For 400 that
    // is (400 - 60) / 16 = 21; the slots take 336 and leave 64 for the gaps, 4 each with 4 pixels
    // over. Slot 1 then starts at 21 + 4 = 25, and slot 15 at 400 - 21 = 379, flush with the right
    // edge.
    const struct {
        int width;
        int slotWidth;
        std::vector<int> lefts;  // of slots 0, 1, 15
    } cases[] = {
        {860, 50, {0, 54, 810}},  // 16 x 50 + 15 x 4
        {300, 15, {0, 19, 285}},  // spare 60 spread evenly
        {400, 21, {0, 25, 379}},  // spare 64: the last gaps take the remainder
    };
    for (const auto& c : cases) {
        view->resize(c.width, 38);
        EXPECT_EQ(view->mediaRect(0), QRect(0, 0, c.slotWidth, 38)) << c.width;
        EXPECT_EQ(view->mediaRect(1).x(), c.lefts[1]) << c.width;
        EXPECT_EQ(view->mediaRect(15).x(), c.lefts[2]) << c.width;
        // QRect::right() is the last column inside the rectangle, hence the width less one.
        EXPECT_EQ(view->mediaRect(15).right(), c.width - 1) << c.width;
        // Slots count from 0 to 15, so 16 is the first index without one and gives a null
        // rectangle.
        EXPECT_EQ(view->mediaRect(16), QRect()) << c.width;
    }
    view->resize(860, 38);
    // Slot 0 covers columns 0 to 49 and slot 1 begins at 54, so 52 belongs to neither.
    EXPECT_EQ(view->mediaIndexAtPoint({52, 10}), -1);  // in the gap
    EXPECT_EQ(view->mediaIndexAtPoint({54, 10}), 1);
    EXPECT_EQ(view->toolTipFor(3), "Empty");
}

TEST_F(MediaBankViewTest, PicturesAreFittedIntoTheSlotKeepingTheirShape)
{
    // The slot starts at x = 100, so a result that forgot the slot's own offset would show. Scaled
    // to 50 wide, 640 x 360 is 28.125 high and takes 29 rows, about 5 below the top. Scaled to 38
    // high, 480 x 640 is 28.5 wide and takes 29 columns, about 11 in from the left. 640 x 480
    // comes to 37.5 rows, which round up to the full 38.
    const QRect slot(100, 0, 50, 38);
    EXPECT_EQ(MediaBankView::scaleSize({640, 360}, slot), QRect(100, 5, 50, 29));  // 16:9 letterboxed
    EXPECT_EQ(MediaBankView::scaleSize({480, 640}, slot), QRect(111, 0, 29, 38));  // 3:4 pillarboxed
    EXPECT_EQ(MediaBankView::scaleSize({640, 480}, slot), slot);                   // 4:3 as it is
}

TEST_F(MediaBankViewTest, DropsFillReplaceAndMoveSlots)
{
    const fs::path a = clip("a.mov"), b = clip("b.mov"), c = clip("c.mov");
    drop({a, b}, 5);  // two files onto a slot: the first empty slots instead
    EXPECT_EQ(slotPaths()[0], a.string());
    EXPECT_EQ(slotPaths()[1], b.string());
    // Slot 1 holds b by now. Replacing takes b out of the bank altogether; it is not pushed on to
    // another slot.
    drop({c}, 1);  // one new file onto a filled slot replaces it
    EXPECT_EQ(slotPaths()[1], c.string());
    EXPECT_FALSE(bank.containsMediaPath(b.string()));
    // The item goes from slot 0 to slot 5, and the count stays at 2 because a path is held once.
    drop({a}, 5);  // a file already in the bank moves
    EXPECT_EQ(slotPaths()[5], a.string());
    EXPECT_EQ(bank.mediaCount(), 2u);
    drop({a, c}, -1);  // files already held are not added twice
    EXPECT_EQ(bank.mediaCount(), 2u);

    // What cannot become media is refused at the door.
    std::ofstream(folder() / "notes.txt") << "text";
    const auto text = filesData({folder() / "notes.txt"});
    EXPECT_EQ(view->dragOperation(text.get()), Qt::IgnoreAction);
    // Data without URLs reaches performDrop directly here, without the question that a real drag
    // starts with, and has to be refused there as well.
    const QMimeData nothing;
    EXPECT_FALSE(view->performDrop(&nothing));
}

TEST_F(MediaBankViewTest, AFolderReplacesTheBankWithItsMediaFilesAtMostSixteen)
{
    const fs::path old = clip("old.mov");
    bank.addMediaPath(old.string());
    const fs::path dropped = folder() / "set";
    fs::create_directories(dropped / "sub");
    const fs::path source = clip("source.mov");
    // The names run from clip10 to clip27. Two digits throughout make the order by name the same
    // as the order by number, so the first sixteen are clip10 to clip25. The copy has no overwrite
    // option and throws if a file is already there, so the folder must not hold these clips
    // beforehand.
    for (int i = 0; i < 18; ++i)
        fs::copy_file(source, dropped / ("clip" + std::to_string(10 + i) + ".mov"));
    std::ofstream(dropped / "readme.txt") << "not media";
    fs::copy_file(source, dropped / "sub" / "deeper.mov");
    drop({dropped}, -1);
    EXPECT_EQ(bank.mediaCount(), 16u);
    EXPECT_FALSE(bank.containsMediaPath(old.string()));
    EXPECT_EQ(slotPaths()[0], (dropped / "clip10.mov").string());
    EXPECT_EQ(slotPaths()[15], (dropped / "clip25.mov").string());
    EXPECT_FALSE(bank.containsMediaPath((dropped / "sub" / "deeper.mov").string()));
}

// A click on an item whose file is gone loads nothing, says why in the messages window and
// offers to find the file.
TEST_F(MediaBankViewTest, AClickLoadsTheSlotOnlyWhenItsMediaIsThere)
{
    const fs::path present = clip("present.mov");
    const std::string gone = (folder() / "gone.mov").string();
    bank.insertMediaPath(present.string(), 2);
    bank.insertMediaPath(gone, 3);
    bank.insertMediaPath(MediaBankView::cameraPath(), 4);
    std::vector<std::string> offered;
    // An optional without a value is the answer of a user who cancelled the search, so slot 3
    // keeps its missing path.
    view->setRelocateFunction([&](const std::vector<std::string>& missing) {
        offered = missing;
        return std::optional<std::vector<std::string>>();
    });
    // Empties the list of problems reported so far, so that the one taken after the clicks comes
    // from this test.
    takeReportedProblems();
    // An empty slot, a file that exists, a missing file and a camera. The press selects whichever
    // slot it hits, even the empty one, and the release clears the selection again, whether or not
    // something was loaded.
    for (int slot : {0, 2, 3, 4}) {
        mouse(*view, QEvent::MouseButtonPress, view->mediaRect(slot).center());
        EXPECT_EQ(view->selectedMediaNum(), slot);
        mouse(*view, QEvent::MouseButtonRelease, view->mediaRect(slot).center());
        EXPECT_EQ(view->selectedMediaNum(), -1);
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{present.string(), MediaBankView::cameraPath()}));
    EXPECT_EQ(offered, std::vector<std::string>{gone});
    const std::vector<std::string> told = takeReportedProblems();
    ASSERT_EQ(told.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks how the message begins and
    // leaves the rest of its wording open.
    EXPECT_EQ(told[0].rfind("Cannot load " + gone + ": the file is missing.", 0), 0u) << told[0];

    // Released over another slot: nothing loads.
    loaded.clear();
    // Slot 2 holds a file that loaded a moment ago, so an empty list can only come from the
    // release landing elsewhere.
    mouse(*view, QEvent::MouseButtonPress, view->mediaRect(2).center());
    mouse(*view, QEvent::MouseButtonRelease, view->mediaRect(5).center());
    EXPECT_TRUE(loaded.empty());

    // The Load controls' follow-up loads without looking at the file.
    view->loadMedia(2);
    // Slot 7 is empty, so the request is ignored and only the path of slot 2 is recorded.
    view->loadMedia(7);
    EXPECT_EQ(loaded, std::vector<std::string>{present.string()});
}

TEST_F(MediaBankViewTest, InMappingModeAClickLearnsTheSlotsLoadControlInsteadOfLoading)
{
    bank.insertMediaPath(clip("mapped.mov").string(), 6);
    // Control names count from 1 and slots from 0, which is why slot 6 answers to Load7.
    for (int slot = 0; slot < MediaBankView::kSlotCount; ++slot)
        view->setControlKey("Load" + std::to_string(slot + 1), slot);
    std::vector<std::string> learned;
    ControlMapHelper::setLearnAction([&](ControlMapHelper& helper) { learned.push_back(helper.controlKey()); });
    ControlMapHelperManager::setControlMappingEnabled(true);
    mouse(*view, QEvent::MouseButtonPress, view->mediaRect(6).center());
    mouse(*view, QEvent::MouseButtonRelease, view->mediaRect(6).center());
    // Mapping mode and the learn action are global, and the action refers to a local of this test.
    // Both have to be reset before it ends, or later tests would learn instead of load, through a
    // dangling reference.
    ControlMapHelperManager::setControlMappingEnabled(false);
    ControlMapHelper::setLearnAction({});
    EXPECT_EQ(learned, std::vector<std::string>{"Load7"});
    EXPECT_TRUE(loaded.empty());
}

TEST_F(MediaBankViewTest, RandomPicksGoThroughEveryItemBeforeRepeating)
{
    EXPECT_FALSE(view->randomMediaPath());
    // These files do not exist: the pick works from the paths in the bank alone.
    for (int slot : {1, 4, 9})
        bank.insertMediaPath("/media/clip" + std::to_string(slot) + ".mov", slot);
    // With three items, three picks make one cycle. Twenty cycles in a row also cover the joins,
    // where a new cycle must start with all three items available again.
    for (int round = 0; round < 20; ++round) {
        std::set<std::string> cycle;
        for (int pick = 0; pick < 3; ++pick)
            cycle.insert(view->randomMediaPath().value_or(""));
        EXPECT_EQ(cycle.size(), 3u) << "round " << round;
        // A pick that returned nothing was put in the set as an empty string, which would
        // otherwise pass for a third item.
        EXPECT_FALSE(cycle.count(""));
    }
}

TEST_F(MediaBankViewTest, ContextMenuActionsWorkOnTheSlotItWasOpenedOver)
{
    // A plain left press is for loading, so it gets no menu.
    EXPECT_EQ(view->menuForEvent(Qt::LeftButton, Qt::NoModifier, view->mediaRect(0).center()), nullptr);
    const fs::path a = clip("menu-a.mov"), b = clip("menu-b.mov");
    bank.insertMediaPath(a.string(), 0);
    bank.insertMediaPath(b.string(), 1);
    // Fetches the menu without opening it and triggers the action by its title; the menu belongs
    // to the caller and is deleted on return. The return in the loop is what skips FAIL once the
    // title is found.
    const auto chooseFromMenu = [&](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int slot,
                                    const QString& title) {
        std::unique_ptr<QMenu> menu(view->menuForEvent(button, modifiers, view->mediaRect(slot).center()));
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            if (action->text() == title) return action->trigger();
        FAIL() << "no " << title.toStdString();
    };
    // A left press with Control held opens the menu just as a right press does.
    chooseFromMenu(Qt::LeftButton, Qt::ControlModifier, 1, "Delete");
    EXPECT_EQ(slotPaths()[1], "");
    chooseFromMenu(Qt::RightButton, Qt::NoModifier, 3, "Add Camera");
    chooseFromMenu(Qt::RightButton, Qt::NoModifier, 4, "Add Scratch Camera");
    EXPECT_EQ(slotPaths()[3], MediaBankView::cameraPath());
    EXPECT_EQ(slotPaths()[4], MediaBankView::scratchCameraPath());

    // Clearing asks for a slot under the menu.
    std::unique_ptr<QMenu> outside(view->menuForEvent(Qt::RightButton, Qt::NoModifier, {-3, 5}));
    for (QAction* action : outside->actions())
        if (action->text() == "Clear Media Bank") action->trigger();
    EXPECT_EQ(bank.mediaCount(), 3u);
    chooseFromMenu(Qt::RightButton, Qt::NoModifier, 0, "Clear Media Bank");
    EXPECT_EQ(bank.mediaCount(), 0u);
}

// The menu as the performer uses it: opened by a right press on the slot (the view runs it until
// a choice is made), the item chosen with the mouse or with the keys. Qt hides the menu, and so
// asks to clear the selection, before the chosen action runs.
TEST_F(MediaBankViewTest, ItemsChosenInTheOpenMenuActOnTheSlotItWasOpenedOver)
{
    view->show();
    const fs::path a = clip("open-menu-a.mov"), b = clip("open-menu-b.mov"), c = clip("open-menu-c.mov");
    bank.insertMediaPath(a.string(), 0);
    bank.insertMediaPath(b.string(), 1);
    bank.insertMediaPath(c.string(), 2);
    // The provider stands in for decoding the clip and is shared by all views, so it is taken out
    // again once the thumbnail is made.
    MediaSourceView::setPreviewImageProvider([](const std::string&) {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        return picture;
    });
    const auto choose = [&](int slot, const QString& title, bool byKeys) {
        EXPECT_TRUE(test::chooseFromContextMenu(*view, view->mediaRect(slot).center(), title, byKeys))
            << title.toStdString();
        // Checked after every choice, because a selection left behind would give the next action
        // the wrong slot.
        EXPECT_EQ(view->selectedMediaNum(), -1) << "nothing stays selected after " << title.toStdString();
    };

    choose(1, "Delete", false);
    EXPECT_EQ(slotPaths()[0], a.string());
    EXPECT_EQ(slotPaths()[1], "") << "Delete with the mouse";
    choose(2, "Delete", true);
    EXPECT_EQ(slotPaths()[2], "") << "Delete with the keys";

    // Removes a thumbnail that may be left from before, so that finding the file afterwards proves
    // this menu choice wrote it. Removing a file that is not there is no error.
    fs::remove(MediaSourceView::thumbnailPathForPath(a.string()).toStdString());
    choose(0, "Generate Thumbnail", false);
    MediaSourceView::setPreviewImageProvider({});
    EXPECT_TRUE(fs::exists(MediaSourceView::thumbnailPathForPath(a.string()).toStdString()));
    EXPECT_FALSE(bank.itemAtIndex(0)->image().isNull());

    // What the bank keeps is what it writes: the deleted slots are gone from the file too.
    const fs::path file = folder() / "MediaBank.xml";
    ASSERT_TRUE(bank.saveBankToPath(file.string()));
    // A second bank reads the file, so the count comes from what was written and not from the
    // items in memory. Of three clips two were deleted, which leaves one.
    MediaBank reloaded;
    ASSERT_TRUE(reloaded.loadBankFromPath(file.string()));
    EXPECT_EQ(reloaded.mediaCount(), 1u);
}

TEST_F(MediaBankViewTest, GeneratedThumbnailsAreLetterboxedJpegsThatTheSlotShows)
{
    const fs::path a = clip("thumb-a.mov"), b = clip("thumb-b.mov");
    bank.insertMediaPath(a.string(), 0);
    bank.insertMediaPath(b.string(), 2);
    bank.insertMediaPath(MediaBankView::cameraPath(), 3);
    std::vector<std::string> asked;
    // Notes each path it is asked for, which shows both the order of the slots and what was passed
    // over. It refers to a local of this test and is therefore reset straight after use.
    MediaSourceView::setPreviewImageProvider([&](const std::string& path) {
        asked.push_back(path);
        QImage picture(160, 90, QImage::Format_RGB32);
        picture.fill(Qt::red);
        return picture;
    });
    view->onGenerateAllThumbnails();
    MediaSourceView::setPreviewImageProvider({});
    EXPECT_EQ(asked, (std::vector<std::string>{a.string(), b.string()}));  // never the camera
    // The 160 x 90 picture scaled by 0.8 is 128 x 72, which leaves (96 - 72) / 2 = 12 black rows
    // above and below. Row 2 lies in the upper band and row 48 in the picture. JPEG does not keep
    // colours exactly, hence limits instead of equal values.
    const QImage written(MediaSourceView::thumbnailPathForPath(a.string()));
    ASSERT_EQ(written.size(), QSize(128, 96));
    EXPECT_LT(qRed(written.pixel(64, 2)), 40);    // black band above a 16:9 picture
    EXPECT_GT(qRed(written.pixel(64, 48)), 200);  // the picture itself
    EXPECT_FALSE(bank.itemAtIndex(0)->image().isNull());
}

TEST_F(MediaBankViewTest, MissingFilesAreRelocatedInTheirSlotsAndACancelKeepsThem)
{
    const fs::path found = clip("found.mov");
    const std::string gone = (folder() / "moved-away.mov").string();
    bank.insertMediaPath(found.string(), 0);
    bank.insertMediaPath(gone, 7);
    bank.insertMediaPath(MediaBankView::cameraPath(), 8);
    std::vector<std::string> asked;
    view->setRelocateFunction([&](const std::vector<std::string>& missing) {
        asked = missing;
        return std::optional<std::vector<std::string>>();
    });
    view->onRelocateMissingFiles();
    EXPECT_EQ(asked, std::vector<std::string>{gone});  // a camera is never missing
    EXPECT_EQ(slotPaths()[7], gone);

    const fs::path replacement = clip("replacement.mov");
    // The answer holds one path for each path asked about, in the same order. Only slot 7 is
    // missing its file, so one replacement is enough and slot 0 is left alone.
    view->setRelocateFunction([&](const std::vector<std::string>&) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>{replacement.string()});
    });
    view->onRelocateMissingFiles();
    EXPECT_EQ(slotPaths()[7], replacement.string());
    EXPECT_EQ(slotPaths()[0], found.string());
}

// The sampler's pads hold files of their own: the bank asks for their missing ones too (each once,
// also when a slot holds it) and tells where each was found, so that the pads can follow.
TEST_F(MediaBankViewTest, RelocationAsksForMissingFilesHeldElsewhereAndTellsWhereEachWent)
{
    const std::string inBoth = (folder() / "moved-both.mov").string();
    const std::string padOnly = (folder() / "moved-pad.mov").string();
    const fs::path there = clip("there.mov");
    bank.insertMediaPath(inBoth, 2);
    // The list is mixed on purpose: a file no slot holds, one that slot 2 holds too, and one that
    // exists. The bank's own missing files are asked for first, then the new ones from here, so
    // inBoth comes before padOnly and the existing file drops out.
    view->setMissingElsewhere([&] { return std::vector<std::string>{padOnly, inBoth, there.string()}; });
    std::vector<std::pair<std::string, std::string>> told;
    view->setRelocatedAction([&](const std::string& from, const std::string& to) { told.emplace_back(from, to); });
    std::vector<std::string> asked;
    const fs::path newBoth = clip("new-both.mov"), newPad = clip("new-pad.mov");
    view->setRelocateFunction([&](const std::vector<std::string>& missing) {
        asked = missing;
        return std::optional<std::vector<std::string>>({newBoth.string(), newPad.string()});
    });
    view->onRelocateMissingFiles();
    EXPECT_EQ(asked, (std::vector<std::string>{inBoth, padOnly}));
    EXPECT_EQ(slotPaths()[2], newBoth.string());
    // padOnly is reported although no slot changed for it; the report is the only way its holder
    // learns the new path.
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{{inBoth, newBoth.string()},
                                                                      {padOnly, newPad.string()}}));
}

TEST_F(MediaBankViewTest, TheTrashTakesABankItemAndADoubleClickEmptiesTheBank)
{
    // The panel is a local that uses the fixture's bank, so it is gone before the bank is.
    MediaBankPanel panel;
    panel.setBank(&bank);
    const fs::path a = clip("trash-a.mov"), b = clip("trash-b.mov");
    bank.insertMediaPath(a.string(), 0);
    bank.insertMediaPath(b.string(), 1);
    const auto data = filesData({a});
    EXPECT_TRUE(panel.trash()->performDrop(data.get()));
    EXPECT_FALSE(bank.containsMediaPath(a.string()));
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), panel.trash()->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.trash(), &doubleClick);
    // The drop took a, so b was the only item left for the double click to clear.
    EXPECT_EQ(bank.mediaCount(), 0u);
}

}  // namespace
}  // namespace prasket
