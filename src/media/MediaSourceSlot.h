// The media that a deck or a sample channel holds: the path it was asked to load and the source
// made for it. One lock guards both, so that the display-link thread can make a source (holding
// the lock while it does, so that an eject or a new load waits for it) while the main thread
// reads or replaces them. Readers get copies; a holder of lock() may change both in place.
//
// It also carries a load that the display-link thread finishes: the main thread requests it with
// the path, the display-link thread makes the source (loadOnDisplayThread) and the main thread
// takes the completion once. An eject or a new load cancels a request not yet run. A replacement
// load is the same made beside the held source, which the main thread then swaps in or not.
// Any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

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

    // Main thread. Holds the path for the display-link thread to make its source.
    void requestDisplayThreadLoad(const std::string& path)
    {
        const auto guard = lock();
        _path = path;
        _needsCompletion.store(false);
        _needsLoad.store(true);
    }
    void cancelDisplayThreadLoad()
    {
        _needsLoad.store(false);
        _needsCompletion.store(false);
    }
    // Display-link thread. Runs a pending request: make(path) gives the source, or null when no
    // source kind takes the file. The lock is held throughout, so an eject waits for the source.
    template <class MakeSource>
    void loadOnDisplayThread(MakeSource&& make)
    {
        const auto guard = lock();
        // An eject or a new load since the request cancelled it.
        if (!_needsLoad.exchange(false)) return;
        if (!_path || _source) return;
        auto made = make(*_path);
        if (!made) return;
        _source = std::move(made);
        _needsCompletion.store(true);
    }
    // Main thread. True once for each source the display-link thread made.
    bool takeDisplayThreadLoadCompletion() { return _needsCompletion.exchange(false); }
    bool needsDisplayThreadLoad() const { return _needsLoad.load(); }
    bool needsDisplayThreadLoadCompletion() const { return _needsCompletion.load(); }

    // Main thread. Cancels a pending load and empties the slot; the source it held, if any.
    std::shared_ptr<MediaSource> clear();

    // A load that the display-link thread makes beside the held source, which stays until the
    // main thread takes the new one over (a file that cannot be opened then changes nothing).
    // Main thread: requests it, replacing an earlier request; answers the source made for the
    // earlier one and not yet taken, if any, for the caller to let go.
    std::shared_ptr<MediaSource> requestReplacementLoad(const std::string& path);
    // Display-link thread. Runs a pending replacement: make(path) gives the source, or null when
    // none could be made; either way the main thread takes the outcome once. The lock is held
    // throughout, so that a new request or a drop waits for the source.
    template <class MakeSource>
    void loadReplacementOnDisplayThread(MakeSource&& make)
    {
        const auto guard = lock();
        if (!_needsReplacement.exchange(false)) return;
        _replacement = make(_replacementPath);
        _replacementMade.store(true);
    }
    bool needsReplacementLoad() const { return _needsReplacement.load(); }
    bool replacementMade() const { return _replacementMade.load(); }
    // Main thread. Once per replacement made: its path and source (null: none could be made).
    std::optional<std::pair<std::string, std::shared_ptr<MediaSource>>> takeReplacement();
    // Main thread. Cancels a replacement; the source made for it and not yet taken, if any.
    std::shared_ptr<MediaSource> dropReplacement();

private:
    mutable std::mutex _lock;
    std::shared_ptr<MediaSource> _source;  // guarded by _lock
    std::optional<std::string> _path;      // guarded by _lock
    std::atomic<bool> _needsLoad{false};
    std::atomic<bool> _needsCompletion{false};
    std::string _replacementPath;               // guarded by _lock
    std::shared_ptr<MediaSource> _replacement;  // guarded by _lock
    std::atomic<bool> _needsReplacement{false};
    std::atomic<bool> _replacementMade{false};
};

}  // namespace prasket
