// Files that cannot be opened (or whose first picture cannot be decoded), dropped on the deck that
// is on air in the launched program: the output keeps the deck's picture, and the messages window
// says which file and why.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "LaunchedController.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "WindowPictures.h"
#include "shell/ShellWindows.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"
#include "ui/MessagesWindow.h"
#include "ui/OutputWindow.h"
#include "ui/PreviewView.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test::pumpUntil;

using test::grab;
using test::mostlyColour;

// A file dropped on a preview, as the window system delivers it.
void dropFile(PreviewView* preview, const fs::path& file)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(preview, &enter);
    ASSERT_TRUE(enter.isAccepted()) << file;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(preview, &drop);
    ASSERT_TRUE(drop.isAccepted()) << file;
}

using DeckLoadInProgram = test::LaunchedController;

TEST_F(DeckLoadInProgram, AFileThatCannotBeOpenedOnTheDeckOnAirLeavesItsPictureAndSaysWhy)
{
    const fs::path red = test::mediaFixture("colour-red.mp4", {"-f", "lavfi", "-i", "color=c=red:s=64x48:r=25:d=20",
                                                               "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const fs::path large =
        test::mediaFixture("too-large-9000x8000.png",
                           {"-f", "lavfi", "-i", "color=c=red:s=9000x8000", "-frames:v", "1", "-pix_fmt", "rgb24"});
    ASSERT_FALSE(red.empty() || large.empty());
    const fs::path letter = test::TempHome::path() / "letter.mp4";
    std::ofstream(letter) << "Dear DJ, this is a letter and not a movie.\n";
    // The container is sound and the video cannot be decoded: its decoder set-up is damaged.
    const fs::path undecodable = test::damagedCodecSetUp(red, test::TempHome::path() / "undecodable.mp4");
    ASSERT_FALSE(undecodable.empty());
    const fs::path broken = test::TempHome::path() / "broken.fs";
    std::ofstream(broken) << "/*{}*/\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0) }\n";
    launch();
    ShellWindows* shell = controller->shellWindows();
    ASSERT_TRUE(shell);
    shell->onMessages();
    const auto* messages = shell->messagesWindow()->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(messages);
    PreviewView* deckB = shell->mainPreviews()[1];
    ASSERT_TRUE(deckB);
    const QWindow* output = controller->outputWindow()->outputMixSurface();

    controller->deckManager()->setMix(1.0);  // deck B on air
    dropFile(deckB, red);
    ASSERT_TRUE(pumpUntil([&] { return mostlyColour(grab(output), Qt::red); }, 30s)) << "deck B's clip on the output";

    const struct {
        fs::path file;
        std::string reason;
    } cases[] = {
        {letter, "the file is not a video"},
        {undecodable, "the file is truncated or damaged"},
        {large, "the picture is 9000 x 8000 pixels, too large to open"},
        // A composition is made by the frame loop on its own thread, beside the playing clip too,
        // and says what its loader found.
        {broken, "the composition could not be opened: line 2: the fragment shader does not compile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dropFile(deckB, c.file);
        const QString said = QString::fromStdString("Cannot load " + c.file.string() + ": " + c.reason);
        EXPECT_TRUE(pumpUntil([&] { return messages->toPlainText().contains(said); }, 30s))
            << messages->toPlainText().toStdString();
        ASSERT_TRUE(framesAdvance());
        EXPECT_TRUE(mostlyColour(grab(output), Qt::red)) << "the output lost deck B's picture";
        EXPECT_EQ(controller->deckManager()->deck(1)->mediaPath(), std::optional<std::string>(red.string()));
    }
    EXPECT_FALSE(messages->toPlainText().contains("Failed to open Media"));
    EXPECT_FALSE(messages->toPlainText().contains("Decompression")) << "a decoder's error number is no reason";
    // The messages as the performer reads them, for a reviewer.
    const fs::path gallery = fs::path(PRASKET_TEST_BINARY_DIR) / "gallery";
    fs::create_directories(gallery);
    shell->messagesWindow()->grab().save(QString::fromStdString((gallery / "deck-load-messages.png").string()));
}

}  // namespace
}  // namespace prasket
