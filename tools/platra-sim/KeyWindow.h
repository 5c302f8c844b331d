// The simulator's own X window, for trying how Prasket passes typed keys on to the DJ software:
// a small top-level window that carries the process id (_NET_WM_PID), as the DJ application's
// windows do, and records every key press it receives. Its X connection is served by a thread
// of its own; the recorded keys are read from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platra_sim {

class KeyWindow {
public:
    KeyWindow() = default;
    ~KeyWindow();
    KeyWindow(const KeyWindow&) = delete;
    KeyWindow& operator=(const KeyWindow&) = delete;

    // Opens the display of DISPLAY and maps the window; false when there is no X server. Returns
    // once the window is mapped.
    bool open();
    // The key presses received so far, oldest first, each as its key name with the modifiers
    // held before it ("j", "Shift+a", "Control+Alt+x").
    std::vector<std::string> keys();

private:
    void run();

    void* _display = nullptr;
    unsigned long _window = 0;
    int _wakeUp[2] = {-1, -1};
    std::thread _thread;
    std::atomic<bool> _mapped{false};
    std::mutex _lock;
    std::vector<std::string> _keys;
};

}  // namespace platra_sim
