// Waiting for the test run's shared X server to accept a connection.
#pragma once

namespace prasket::test {

// True once a connection to DISPLAY succeeds, trying every 0.1 s up to `attempts` times.
bool waitForDisplay(int attempts = 100);

}  // namespace prasket::test
