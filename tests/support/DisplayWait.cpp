#include "support/DisplayWait.h"

#include <xcb/xcb.h>

#include <chrono>
#include <thread>

namespace prasket::test {

bool waitForDisplay(int attempts)
{
    // Under a full parallel test run the shared X server may refuse a connection for a moment;
    // a test should wait for it rather than have Qt abort the whole program.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool connected = connection && !xcb_connection_has_error(connection);
        if (connection) xcb_disconnect(connection);
        if (connected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace prasket::test
