// The X server's clipboard is one for the whole display, and the test programs of a run share one
// display: a test that copies and pastes holds this lock meanwhile, so that no other test process
// puts something else on the clipboard between its copy and its paste. The lock is an exclusive
// flock on a file named after the display, taken for the lifetime of the object (waiting for a
// holder in another process); the clipboard is emptied once it is taken. OwnClipboard<Fixture>
// gives a fixture's tests a server of their own as well. Header-only.
#pragma once

#include <QApplication>
#include <QClipboard>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/PrivateXServer.h"

namespace prasket::test {

class ClipboardLock {
public:
    ClipboardLock()
    {
        const char* display = std::getenv("DISPLAY");
        std::string name = display ? display : "none";
        for (char& c : name)
            if (c == '/' || c == ':') c = '_';
        const std::string path = "/tmp/prasket-test-clipboard-" + std::to_string(getuid()) + name + ".lock";
        _fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (_fd >= 0) ::flock(_fd, LOCK_EX);
        QApplication::clipboard()->clear();
    }
    ~ClipboardLock()
    {
        QApplication::clipboard()->clear();
        if (_fd >= 0) ::close(_fd);
    }
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;

private:
    int _fd = -1;
};

// A fixture whose tests copy and paste: the process moves to an X server of its own before the
// base fixture makes the application object, so no other program's copy reaches the clipboard
// between this test's copy and paste (and none leaves a selection time this program's copies
// would have to be later than). Run by hand with the application already made, on the shared
// server, the test holds the clipboard lock instead.
template <class Fixture>
class OwnClipboard : public OwnXServer<Fixture> {
protected:
    void SetUp() override
    {
        OwnXServer<Fixture>::SetUp();
        if (!this->IsSkipped() && !this->HasFatalFailure()) _lock.emplace();
    }
    void TearDown() override
    {
        _lock.reset();
        Fixture::TearDown();
    }

private:
    std::optional<ClipboardLock> _lock;
};

}  // namespace prasket::test
