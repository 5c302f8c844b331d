// The relocation dialog driven as a user would through its modal loop: "Done" is refused until
// every file has a new place, "Relocate" needs a selected row, "Cancel" gives no result.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <deque>
#include <functional>

#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/FileDialogFolder.h"
#include "ui/RelocateLostFilesDialog.h"

namespace prasket {
namespace {

class RelocateLostFilesDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        dialog = std::make_unique<RelocateLostFilesDialog>();
        dialog->setAlertFunction(
            [this](const QString& title, const QString& text) { alerts.push_back(title + " | " + text); });
        dialog->setChooseFileFunction([this]() -> std::optional<QString> {
            if (choices.empty()) return std::nullopt;
            QString next = choices.front();
            choices.pop_front();
            return next;
        });
    }

    // Runs the dialog on `missing`, taking the user's steps one by one while it is shown.
    std::optional<std::vector<std::string>> run(const std::vector<std::string>& missing,
                                                std::deque<std::function<void()>> steps)
    {
        QTimer user;
        user.setInterval(0);
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!dialog->isVisible() || steps.empty()) return;
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
        });
        user.start();
        auto result = dialog->relocateLostFiles(missing);
        EXPECT_TRUE(steps.empty()) << "steps left when the dialog closed";
        return result;
    }

    std::function<void()> select(int row)
    {
        return [this, row] { dialog->table()->selectRow(row); };
    }
    std::function<void()> click(QPushButton* (RelocateLostFilesDialog::*button)() const)
    {
        return [this, button] { (dialog.get()->*button)()->click(); };
    }
    QString relocatedCell(int row) const { return dialog->table()->item(row, 1)->text(); }

    std::unique_ptr<RelocateLostFilesDialog> dialog;
    std::vector<QString> alerts;
    std::deque<QString> choices;
};

const QString kMissingFiles =
    "Missing files | Not all files have been relocated.  Please relocate all files before continuing.";
const QString kNoFileSelected =
    "No file selected | There is no file selected.  Please first select a file to relocate.";

TEST_F(RelocateLostFilesDialogTest, DoneIsRefusedUntilEveryFileIsRelocated)
{
    choices = {"/new/a.mov", "/new/first-b.mov", "/new/b.mov", "/new/c.mov"};
    const auto result =
        run({"/old/a.mov", "/old/b.mov", "/old/c.mov"},
            {select(0), click(&RelocateLostFilesDialog::relocateButton), select(1),
             click(&RelocateLostFilesDialog::relocateButton),
             // The same row twice: the second choice stays.
             click(&RelocateLostFilesDialog::relocateButton),
             [this] {
                 EXPECT_EQ(relocatedCell(1), "/new/b.mov");
                 EXPECT_EQ(relocatedCell(2), "");
             },
             click(&RelocateLostFilesDialog::doneButton), select(2), click(&RelocateLostFilesDialog::relocateButton),
             [this] {
                 // Look at the filled dialog before it closes.
                 dialog->grab().save(PRASKET_TEST_BINARY_DIR "/relocate-dialog.png");
             },
             click(&RelocateLostFilesDialog::doneButton)});
    EXPECT_EQ(alerts, std::vector<QString>{kMissingFiles});
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (std::vector<std::string>{"/new/a.mov", "/new/b.mov", "/new/c.mov"}));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(RelocateLostFilesDialogTest, RelocateNeedsASelectedRowAndCancelGivesNothing)
{
    choices = {"/new/a.mov"};
    const auto result = run({"/old/a.mov", "/old/b.mov"}, {click(&RelocateLostFilesDialog::relocateButton), select(0),
                                                           click(&RelocateLostFilesDialog::relocateButton),
                                                           click(&RelocateLostFilesDialog::cancelButton)});
    EXPECT_EQ(alerts, std::vector<QString>{kNoFileSelected});
    EXPECT_FALSE(result);
    // Closing the window is no "Done" either.
    EXPECT_FALSE(run({"/old/a.mov"}, {[this] { dialog->reject(); }}));
    EXPECT_FALSE(dialog->relocateLostFiles({}));
}

}  // namespace
}  // namespace prasket

namespace prasket {
namespace {

TEST_F(RelocateLostFilesDialogTest, TheOnlyMissingFileIsSelectedForRelocation)
{
    choices = {"/new/a.mov"};
    // No selection step: Relocate works on the one file at once.
    const auto result = run(
        {"/old/a.mov"}, {click(&RelocateLostFilesDialog::relocateButton), click(&RelocateLostFilesDialog::doneButton)});
    EXPECT_TRUE(alerts.empty());
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::vector<std::string>{"/new/a.mov"});
}

// The relocation's file dialog starts where the file was: its old folder while that exists,
// else the nearest folder above it that does, else the usual folder of the dialogs.
TEST(FileDialogFolder, StartsBesideALostFile)
{
    const QString home = QString::fromStdString(test::TempHome::path().string());
    QDir(home).mkpath("Videos/gig/clips");
    struct Case {
        QString lost;
        QString folder;
    } cases[] = {
        {home + "/Videos/gig/clips/a.mov", home + "/Videos/gig/clips"},
        {home + "/Videos/gig/renamed/deeper/a.mov", home + "/Videos/gig"},
        {QString(), fileDialogFolder()},
        {"relative/a.mov", fileDialogFolder()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QDir(fileDialogFolderBeside(c.lost)).canonicalPath(), QDir(c.folder).canonicalPath())
            << c.lost.toStdString();
}

}  // namespace
}  // namespace prasket
