// The media that a deck or a sample channel holds: the path it was asked to load and the source
// made for it. One lock guards both, so that the display-link thread can make a source (holding
// the lock while it does, so that an eject or a new load waits for it) while the main thread
// reads or replaces them. Readers get copies; a holder of lock() may change both in place.
// Any thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace prasket {

class MediaSource;
class TimeSource;

class MediaSourceSlot {
public:
    std::shared_ptr<MediaSource> source() const;
    std::optional<std::string> path() const;
    // The last path component without its extension; none without a path.
    std::optional<std::string> title() const;
    // The source's clock; null without a source.
    TimeSource* timeSource() const;

    // For changes of both together; the fields below only while holding it.
    std::unique_lock<std::mutex> lock() const { return std::unique_lock(_lock); }
    std::shared_ptr<MediaSource>& lockedSource() { return _source; }
    std::optional<std::string>& lockedPath() { return _path; }

private:
    mutable std::mutex _lock;
    std::shared_ptr<MediaSource> _source;  // guarded by _lock
    std::optional<std::string> _path;      // guarded by _lock
};

}  // namespace prasket
