// DelayedReleaser: a process-wide list of objects whose release is put off. Nothing in the
// program adds entries today; the application empties the list once at quit (releaseAll), so
// that objects deferred to the main thread would be released there. Main thread only.
#pragma once

#include <memory>
#include <vector>

namespace prasket {

class DelayedReleaser {
public:
    // Created on the first call and kept until the process ends.
    static DelayedReleaser& sharedDelayedReleaser();

    // Releases every object held and forgets their entries.
    void releaseAll();

private:
    DelayedReleaser() = default;

    // One entry per delayed object, at the same index in the three lists.
    std::vector<std::shared_ptr<void>> _objects;
    std::vector<double> _objectReleaseTimes;  // seconds from secondsNow
    std::vector<bool> _stopDisplayThread;
};

}  // namespace prasket
