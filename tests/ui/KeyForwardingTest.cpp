// Key forwarding under a real X server: keys are typed into a panel through the server, and copies
// of a small X client of another process (tests/ui/keypeer.c, standing in for the DJ software)
// log what reaches them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QWindow>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "XKeyTyping.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/KeyForwarding.h"
#include "ui/PanelWindow.h"

using namespace prasket;

namespace {

// The peer program under a name of this test process's own (in the test's temporary home), so
// that test programs running at the same time forward only to their own peers.
std::filesystem::path copyPeerProgram()
{
    const auto copy = test::TempHome::path() / ("keypeer-" + std::to_string(getpid()));
    std::filesystem::copy_file(PRASKET_KEYPEER, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    return copy;
}

// One running copy of the peer; its log lines, as they arrive.
class Peer {
public:
    explicit Peer(const std::filesystem::path& program)
    {
        process_.start(QString::fromStdString(program.string()), {});
        ready_ = process_.waitForStarted(5000) && test::waitForEvents([&] {
                     read();
                     return !lines_.empty() && lines_.front() == "ready";
                 });
        if (ready_) lines_.erase(lines_.begin());
    }
    ~Peer()
    {
        process_.kill();  // our own child, by its process
        process_.waitForFinished(2000);
    }
    bool ready() const { return ready_; }
    // Waits for `count` lines and answers them (fewer when they do not come).
    std::vector<std::string> take(size_t count)
    {
        test::waitForEvents([&] {
            read();
            return lines_.size() >= count;
        });
        std::vector<std::string> taken(lines_.begin(), lines_.begin() + std::min(count, lines_.size()));
        lines_.erase(lines_.begin(), lines_.begin() + long(taken.size()));
        return taken;
    }

private:
    void read()
    {
        while (process_.canReadLine())
            lines_.push_back(process_.readLine().trimmed().toStdString());
        process_.waitForReadyRead(1);
    }
    QProcess process_;
    std::vector<std::string> lines_;
    bool ready_ = false;
};

class KeyForwardingTest : public testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        ASSERT_TRUE(keyboard_.valid());
        platform::UserDefaults::standardUserDefaults().setBool(true, "forwardKeyDown");
        panel_ = std::make_unique<HUDWindowHorizontal>(QRect(400, 300, 240, 120));
        field_ = new QLineEdit(panel_->contentView());
        field_->setGeometry(20, 40, 120, 24);
        field_->setFocusPolicy(Qt::ClickFocus);  // the panel keeps its keys until the field is chosen
        peerProgram_ = copyPeerProgram();
        panel_->setExternalControlInterface([name = peerProgram_.filename().string()] { return name; });
        panel_->show();
        panel_->setFocus();
        ASSERT_TRUE(test::waitForEvents([&] { return panel_->windowHandle() && panel_->windowHandle()->isExposed(); }));
        // Best effort: the keys are sent to the panel's window and reach its focus widget (or the
        // panel) whether or not another program on the shared server holds the keyboard focus.
        panel_->activateWindow();
    }
    void TearDown() override { panel_.reset(); }

    // A key typed in the panel, arriving from the X server.
    void type(const std::vector<std::string>& modifiers, const std::string& key)
    {
        keyboard_.type(panel_->winId(), modifiers, key);
    }

    test::XKeyTyping keyboard_;
    std::filesystem::path peerProgram_;
    std::unique_ptr<HUDWindowHorizontal> panel_;
    QLineEdit* field_ = nullptr;
};

// Shift-A as Shift down, A down, A up, Shift up; Option and Command pressed and released in
// that order, each event carrying the modifiers held before it. Every running copy gets it.
TEST_F(KeyForwardingTest, KeyTypedInAPanelReachesEveryCopyOfTheDJSoftwareWithItsModifiers)
{
    Peer first(peerProgram_), second(peerProgram_);
    ASSERT_TRUE(first.ready() && second.ready());

    type({"Shift_L"}, "a");
    const std::vector<std::string> shiftA{"press Shift_L 0 1", "press a 1 1", "release a 1 1", "release Shift_L 1 1"};
    EXPECT_EQ(first.take(4), shiftA);
    EXPECT_EQ(second.take(4), shiftA);

    // Alt is Mod1 (0x8) and Super Mod4 (0x40) in the server's modifier map.
    type({"Super_L", "Alt_L"}, "b");
    const std::vector<std::string> optionCommandB{"press Alt_L 0 1", "press Super_L 8 1",  "press b 48 1",
                                                  "release b 48 1",  "release Alt_L 48 1", "release Super_L 40 1"};
    EXPECT_EQ(first.take(6), optionCommandB);
    EXPECT_EQ(second.take(6), optionCommandB);
}

// The quit shortcut, a key typed with forwarding switched off, and a key a focused text field
// takes are not forwarded: the first key the peer gets is the one typed after them.
TEST_F(KeyForwardingTest, QuitKeyKeysWithForwardingOffAndTextFieldKeysAreNotForwarded)
{
    Peer peer(peerProgram_);
    ASSERT_TRUE(peer.ready());

    type({"Control_L"}, "q");
    type({"Control_L", "Shift_L"}, "q");
    platform::UserDefaults::standardUserDefaults().setBool(false, "forwardKeyDown");
    type({}, "c");
    for (int i = 0; i < 20; ++i) {  // the key arrives and is handled while forwarding is off
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    platform::UserDefaults::standardUserDefaults().setBool(true, "forwardKeyDown");

    field_->setFocus();
    ASSERT_EQ(panel_->focusWidget(), field_);
    type({}, "x");
    ASSERT_TRUE(test::waitForEvents([&] { return field_->text() == "x"; })) << "the field took the key";

    panel_->setFocus();
    ASSERT_EQ(panel_->focusWidget(), panel_.get());
    type({}, "z");
    EXPECT_EQ(peer.take(2), (std::vector<std::string>{"press z 0 1", "release z 0 1"}));
}

TEST(KeyForwarder, QuitKeysAndModifierFlags)
{
    PRASKET_REQUIRE_WIDGETS();  // the platform's key bindings name the quit shortcut
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool quit;
        uint32_t flags;
    } cases[] = {
        {Qt::Key_Q, Qt::ControlModifier, true, 0x40000},
        {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, true, 0x60000},
        {Qt::Key_Q, Qt::NoModifier, false, 0},
        {Qt::Key_Q, Qt::AltModifier, false, 0x80000},
        {Qt::Key_W, Qt::ControlModifier, false, 0x40000},
        {Qt::Key_A, Qt::MetaModifier | Qt::AltModifier, false, 0x180000},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(KeyForwarder::isQuitKey(event), c.quit) << c.key << " " << c.modifiers;
        EXPECT_EQ(KeyForwarder::modifierFlags(c.modifiers), c.flags) << c.modifiers;
    }
}

// Without the DJ software's interface a panel keeps its keys: nothing is forwarded.
TEST(KeyForwarder, WithoutInterfaceNothingIsTaken)
{
    PRASKET_REQUIRE_WIDGETS();
    KeyForwarder forwarder;
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(forwarder.keyPressed(event));
    forwarder.setExternalControlInterface([] { return std::string(); });
    EXPECT_EQ(forwarder.forwardEvent(event), 0) << "empty process description";
    EXPECT_TRUE(forwarder.keyPressed(event)) << "the key is still consumed";
}

}  // namespace
