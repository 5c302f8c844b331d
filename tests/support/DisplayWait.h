// Waits until the test run's X server accepts a connection (at most 30 s), before a test
// program makes its application object on it.
#pragma once

namespace prasket::test {

// `display` as in DISPLAY; true once a connection was made.
bool waitForDisplayConnection(const char* display);

}  // namespace prasket::test
