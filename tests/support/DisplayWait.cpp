#include "support/DisplayWait.h"

#include <xcb/xcb.h>

#include <chrono>
#include <thread>

namespace prasket::test {

bool waitForDisplayConnection(const char* display)
{
    // A display busy with many test programs at once may refuse a connection for a moment (its
    // listening queue is full); Qt gives up on the first refusal, so ask until it answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        xcb_connection_t* connection = xcb_connect(display, nullptr);
        const bool connected = connection && xcb_connection_has_error(connection) == 0;
        if (connection) xcb_disconnect(connection);
        if (connected) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace prasket::test
