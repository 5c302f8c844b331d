// The performer's hands on the running program's X server: its top-level windows found by title,
// mouse clicks and drags and keys typed through XTest, and files dropped on a window as a file
// manager drops them (the XDND protocol, with this test as the drag source). Positions are given
// inside a window, as the window's own layout places its widgets. Main thread of the test only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using XDisplay = struct _XDisplay;

namespace prasket::test {

struct ShownWindow {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    bool popUp = false;  // a menu or another window the window manager never sees
};

class ShowDesk {
public:
    ShowDesk();
    ~ShowDesk();
    ShowDesk(const ShowDesk&) = delete;
    ShowDesk& operator=(const ShowDesk&) = delete;
    bool open() const { return _display != nullptr; }

    // Splits the X server's one screen into monitors side by side, as a laptop's screen and a
    // projector beside it are: `widths` from the left, each the screen's height; the first is the
    // primary one and holds the server's outputs. Before the program starts (it reads its screens
    // once at start). False when the server has no RandR 1.5.
    bool splitIntoMonitors(const std::vector<int>& widths);

    // Only the windows of this process count.
    void setProcess(pid_t pid) { _pid = pid; }

    // The widest top-level window of that title (the main window shares its title with the
    // splash), if the program made one.
    std::optional<ShownWindow> window(const std::string& title);
    bool waitFor(const std::string& title, bool mapped, std::chrono::seconds limit);
    // Every top-level window of the program that is shown, by title and frame.
    std::vector<std::pair<std::string, ShownWindow>> shownWindows();

    // Brings the window in front of the others, as a window manager does when it is clicked.
    bool raise(const std::string& title);
    // Gives the window a new size, as a window manager does when its corner is dragged; does not
    // wait for the program.
    bool resize(const std::string& title, int width, int height);
    // Whether the first window lies in front of the second in the X server's stacking order.
    bool isAbove(const std::string& upperTitle, const std::string& lowerTitle);
    // A left click (or `button`) at a point inside the window; Alt held when `alt`.
    bool click(const std::string& title, int x, int y, bool alt = false, int button = 1);
    // Clicks a menu's title (or a pop-up button) and answers once its menu is shown and the
    // program has read what came before, so that keys typed next reach the open menu.
    bool openMenu(const std::string& title, int x, int y);
    // The same for a point inside a window found otherwise; `settleTitle` names a window of the
    // program to ask whether it has caught up.
    bool openMenuIn(const ShownWindow& window, int x, int y, const std::string& settleTitle);
    // A left click at a point inside a window found otherwise (a dialog without a title of its own).
    void clickIn(const ShownWindow& window, int x, int y);
    // Presses at one point, moves in steps to the other (of another window), releases.
    bool drag(const std::string& fromTitle, int fromX, int fromY, const std::string& toTitle, int toX, int toY);
    // Ctrl and a key (an X keysym) typed into the window; unless `settleAfter` is false (a key that
    // ends the program), true once the program has read it.
    bool typeControlKey(const std::string& title, unsigned long keysym, bool settleAfter = true);
    // Plain keys (X keysyms) typed to whatever has the keyboard (an open menu grabs it).
    void typeKeys(const std::vector<unsigned long>& keysyms);
    // Printable ASCII typed to whatever has the keyboard, with Shift where a character needs it;
    // `selectAll` first presses Ctrl+A, so the text replaces a field's words.
    void typeText(const std::string& text, bool selectAll = false);
    // The colour at a point of the window as the screen shows it, 0xRRGGBB; -1 when not shown.
    long pixel(const std::string& title, int x, int y);
    // Drops the files on the point of the window, as a file manager's drag does. False when the
    // window did not take them within ten seconds.
    bool dropFiles(const std::string& title, int x, int y, const std::vector<std::string>& paths);

    // Answers once the program has read the X events sent before now (it answers a ping from
    // its event loop, after them).
    bool settle(const std::string& title);

    // Counts the frames a window shows, from outside the program: the X server's DAMAGE reports
    // of new drawing in the window and each window inside it (a GL surface may be a child window),
    // each report answered before the next can come, so that one report stands for one picture put
    // on the window. `poll` takes the reports that come until `until` (answering each at once);
    // `frames` is the count of the window (or child) that showed the most. False from `start`
    // without the extension or the window.
    class FrameCounter {
    public:
        ~FrameCounter();
        bool start(ShowDesk& desk, const std::string& title);
        void poll(std::chrono::steady_clock::time_point until);
        long frames() const;

    private:
        XDisplay* _display = nullptr;
        int _eventBase = 0;
        std::vector<std::pair<unsigned long, long>> _damages;  // DAMAGE object, reports
    };

private:
    bool pointAt(const std::string& title, int x, int y, int& rootX, int& rootY);
    void moveTo(int rootX, int rootY);
    std::string name(unsigned long window);
    // The program's shown pop-ups (menus): mapped top-level windows the window manager never
    // sees.
    std::vector<unsigned long> shownPopUps();
    bool waitForNewPopUp(const std::vector<unsigned long>& before, const std::string& settleTitle);
    long processOf(unsigned long window);

    XDisplay* _display = nullptr;
    pid_t _pid = -1;
};

}  // namespace prasket::test
