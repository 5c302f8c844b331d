/*
 * Exercises a well that holds one media path, filtered by file extension, and a view that removes
 * dropped files from a bank. Most tests build drag data, hand it straight to the view and then
 * read back the path, the image or the bank's slots, along with a counter fed by the view's
 * callback. Another part reads the well's path from other threads, where the lock decides whether
 * anything is returned. The last well test checks the letterbox geometry alone, without a widget.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <fstream>
#include <thread>

#include "media/MediaBank.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/DropViews.h"

using namespace prasket;

namespace {

// The paths need not exist, since only URLs are built from them. The caller owns the result; a
// temporary passed with get() lives until the end of the full expression.
std::unique_ptr<QMimeData> filesData(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// A file that exists, so that the well can show its icon.
std::string makeFile(const std::string& name)
{
    const std::string path = (test::TempHome::path() / name).string();
    // The stream is a temporary, so the file is written and closed before the path is returned.
    std::ofstream(path) << "x";
    return path;
}

// What the view's drop handler does with a drag's data (a synthetic drop event is not
// delivered by Qt outside a running drag).
void drop(MediaSourceView& view, const QMimeData* data)
{
    EXPECT_TRUE(view.performDrop(data));
}

void drop(FileDropView& view, const QMimeData* data)
{
    // True does not mean that a file was removed: a file the bank lacks and a drop of several
    // files also pass here, so the tests check the bank itself.
    EXPECT_TRUE(view.performDrop(data));
}

class MediaSourceViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        view = std::make_unique<MediaSourceView>();
        view->setMediaExtensions({"qtz"});
        view->setAction([this](MediaSourceView*) { ++actions; });
    }

    std::unique_ptr<MediaSourceView> view;
    int actions = 0;
};

}  // namespace

TEST_F(MediaSourceViewTest, AcceptsOneFileWithAListedExtension)
{
    struct Case {
        const char* path;
        bool accepted;
    };
    // Case is ignored and just the last suffix counts: "b.qtz.mov" is a mov, "qtz" has no suffix,
    // and the dot in "/a.qtz/b" belongs to the folder.
    for (const Case& c : {Case{"/a/b.qtz", true}, Case{"/a/B.QTZ", true}, Case{"/a/b.qtz.mov", false},
                          Case{"/a/qtz", false}, Case{"/a.qtz/b", false}, Case{"", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(view->supportsFile(c.path), c.accepted);
    }
    // Without a list of extensions the well takes nothing, rather than everything.
    MediaSourceView noList;
    EXPECT_FALSE(noList.supportsFile("/a/b.qtz"));

    const auto one = filesData({"/x/One.QTZ"});
    const auto two = filesData({"/x/a.qtz", "/x/b.qtz"});
    EXPECT_TRUE(view->acceptsDrag(one.get()));
    // Both files have a listed extension, so it is their number that is refused.
    EXPECT_FALSE(view->acceptsDrag(two.get()));
    EXPECT_FALSE(view->acceptsDrag(filesData({"/x/a.mov"}).get()));

    // A rejected path changes nothing and reports nothing.
    view->setMediaSourceWithFile(std::string("/x/a.mov"));
    EXPECT_FALSE(view->mediaPath().has_value());
    EXPECT_EQ(actions, 0);
    drop(*view, one.get());
    EXPECT_EQ(view->mediaPath(), "/x/One.QTZ");
    EXPECT_EQ(actions, 1);
}

TEST_F(MediaSourceViewTest, TheRenderThreadReadsThePathOnlyUnderTheLock)
{
    const auto dropped = filesData({"/shows/intro.qtz"});
    drop(*view, dropped.get());
    // A path is set by now, so the empty result comes from the missing lock alone.
    EXPECT_FALSE(view->copyMediaPath().has_value());  // without the lock

    std::optional<std::string> seen;
    std::thread([&] {
        view->lock();
        seen = view->copyMediaPath();
        view->unlock();
    }).join();
    EXPECT_EQ(seen, "/shows/intro.qtz");

    // While the main thread holds the lock, a thread that does not hold it reads nothing.
    view->lock();
    // Starts with a value, so the check below passes only if the thread really stored an empty
    // result.
    std::optional<std::string> unlockedRead = "unset";
    std::thread([&] { unlockedRead = view->copyMediaPath(); }).join();
    view->unlock();
    EXPECT_FALSE(unlockedRead.has_value());

    // Paths replaced on the main thread while a render thread reads: every read is whole.
    std::atomic<bool> stop = false;
    std::atomic<int> torn = 0;
    std::thread reader([&] {
        while (!stop) {
            view->lock();
            const auto path = view->copyMediaPath();
            view->unlock();
            // The dropped path is allowed too, because the reader may run before the first
            // replacement. The two new paths differ in length, so a mixture of them would match
            // none of the three.
            if (path && *path != "/a/first.qtz" && *path != "/b/second-longer-name.qtz" && *path != "/shows/intro.qtz")
                ++torn;
        }
    });
    for (int i = 0; i < 200; ++i)
        view->setMediaSourceWithFile(std::string(i % 2 ? "/a/first.qtz" : "/b/second-longer-name.qtz"));
    stop = true;
    // The reader uses the view and the counter, so it has to end before the count is read and the
    // fixture goes away.
    reader.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(MediaSourceViewTest, MenuDeleteAndThumbnails)
{
    EXPECT_EQ(view->menuForEvent(Qt::RightButton, Qt::NoModifier), nullptr);  // empty well
    const std::string movie = makeFile("clip.mov");
    // The list is widened just to let the movie in, then narrowed again. The menu therefore
    // depends on the list at the time of the click, not on the one in force when the path was set.
    view->setMediaExtensions({"qtz", "mov"});
    view->setMediaSourceWithFile(movie);
    view->setMediaExtensions({"qtz"});
    EXPECT_EQ(view->menuForEvent(Qt::RightButton, Qt::NoModifier), nullptr);  // another extension

    const std::string composition = makeFile("scene.qtz");
    view->setMediaSourceWithFile(composition);
    EXPECT_EQ(view->menuForEvent(Qt::LeftButton, Qt::NoModifier), nullptr);
    // Control with the left button counts as a menu click. The caller owns the menu, which stays
    // alive for the Delete action triggered at the end.
    std::unique_ptr<QMenu> menu(view->menuForEvent(Qt::LeftButton, Qt::ControlModifier));
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(items, QStringList({"Delete", "Show in File Manager", "-", "Generate Thumbnail"}));

    // No thumbnail yet: the file's icon. A 200 × 100 red picture makes a letterboxed thumbnail.
    EXPECT_FALSE(QFileInfo::exists(MediaSourceView::thumbnailPathForPath(composition)));
    // The provider is static and so shared by all wells; it is cleared after use to keep the red
    // picture out of later tests.
    MediaSourceView::setPreviewImageProvider([](const std::string&) {
        QImage red(200, 100, QImage::Format_RGB32);
        red.fill(Qt::red);
        return red;
    });
    view->onGenerateThumbnail();
    MediaSourceView::setPreviewImageProvider({});
    // Loaded from disk, so this checks the written file and not just the image the well holds.
    const QImage thumbnail(MediaSourceView::thumbnailPathForPath(composition));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(128, 96));
    // The 2:1 picture fills about 64 of the 96 rows, starting at row 16. Rows 5 and 90 lie in the
    // bars and row 48 in the picture; the limits leave room for small colour shifts.
    EXPECT_LT(thumbnail.pixelColor(64, 5).red(), 20);
    EXPECT_GT(thumbnail.pixelColor(64, 48).red(), 230);
    EXPECT_LT(thumbnail.pixelColor(64, 90).red(), 20);
    EXPECT_EQ(view->image().size(), QSize(128, 96));

    const int before = actions;
    menu->actions().front()->trigger();  // Delete
    // Delete leaves an empty string, whereas a well that never had a file has no value at all.
    EXPECT_EQ(view->mediaPath(), "");
    EXPECT_TRUE(view->image().isNull());
    EXPECT_EQ(actions, before + 1);
}

TEST(MediaSourceViewGeometry, ScaleSizeLetterboxesWithUpwardRounding)
{
    struct Case {
        QSizeF size;
        QRectF into, expected;
    };
    // First case: 128/200 = 0.64 is the smaller scale, giving 128 × 64 with (96 − 64) / 2 = 16
    // above. The rounding adds a half first, so the height becomes 65. The second case does the
    // same for the width: 48 becomes 49, at (128 − 48) / 2 = 40.
    const Case cases[] = {
        {{200, 100}, {0, 0, 128, 96}, {0, 16, 128, 65}},  // round(64.5) = 65, moved by round(16)
        {{100, 200}, {0, 0, 128, 96}, {40, 0, 49, 96}},   // round(48.5) = 49, moved by round(40)
        {{4, 3}, {10, 10, 128, 96}, {10, 10, 128, 96}},   // same shape: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaSourceView::scaleSize(c.size, c.into), c.expected);
}

TEST(FileDropView, RemovesOneDroppedBankFileAndEmptiesOnDoubleClick)
{
    PRASKET_REQUIRE_WIDGETS();
    MediaBank bank;
    bank.addMediaPath("/m/a.mov");
    bank.addMediaPath("/m/b.mov");
    bank.addMediaPath("/m/c.mov");
    int changes = 0;
    FileDropView trash;
    trash.setMediaBank(&bank, [&] { ++changes; });

    const auto stranger = filesData({"/m/other.mov"});
    trash.dragEntered(stranger.get());
    EXPECT_FALSE(trash.isHighlighted());
    drop(trash, stranger.get());
    EXPECT_EQ(bank.mediaCount(), 3u);

    const auto held = filesData({"/m/b.mov"});
    trash.dragEntered(held.get());
    EXPECT_TRUE(trash.isHighlighted());
    drop(trash, held.get());
    EXPECT_FALSE(trash.isHighlighted());
    EXPECT_FALSE(bank.containsMediaPath("/m/b.mov"));
    // Removing the middle file leaves a gap: the count falls to 2 while the last file stays at
    // index 2, so the count is no bound for indexes.
    EXPECT_EQ(bank.indexOfMediaPath("/m/c.mov"), 2);  // slots keep their places

    drop(trash, filesData({"/m/a.mov", "/m/c.mov"}).get());  // several files: nothing removed
    EXPECT_EQ(bank.mediaCount(), 2u);

    FileDropView noBank;
    // Called directly because the helper expects true; without a bank the drop is refused.
    EXPECT_FALSE(noBank.performDrop(held.get()));

    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(&trash, &doubleClick);
    EXPECT_EQ(bank.mediaCount(), 0u);
    // Three files were removed, one by the drop and two by the double click; further notifications
    // are allowed.
    EXPECT_GE(changes, 3);
}
