// The two read-only views of the DJ software's shared memory: CPlatraShared for the older
// layout (a fixed 4000-byte segment found through one key file, with a layout mark and its
// length in its header) and CVideoPLShared for the newer layout (a segment of any size found
// through a key file in the temporary folder). Both turn a path of tags into the value of a
// record; the connection does every search once when it connects and reads through the values
// afterwards.
//
// Main thread: attach, detach and the searches. The values found stay readable from any thread
// for as long as the view stays attached.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "djlink/SegmentWalker.h"
#include "djlink/SysVSegment.h"

namespace prasket::djlink {

inline constexpr int kPlatraProjectId = 82;
inline constexpr size_t kOlderSegmentBytes = 4000;

// What both views share: the attached segment and where its records run.
class PlatraSharedView {
public:
    virtual ~PlatraSharedView() = default;  // a binding owns its view through this base
    bool attached() const { return _segment != nullptr; }
    key_t key() const { return _key; }
    int segmentId() const { return _segmentId; }
    int32_t lengthInWords() const { return _lengthInWords; }
    const SegmentWords& words() const { return _words; }
    void detach();
    // Attached, and its key file still leads to the attached segment.
    bool isCurrent() const { return _segment && _segment->isCurrent(); }
    std::string keyFile() const { return _segment ? _segment->keyFile() : std::string(); }

protected:
    bool adopt(std::unique_ptr<SysVSegment> segment);

    std::unique_ptr<SysVSegment> _segment;
    key_t _key = -1;
    int _segmentId = -1;
    int32_t _lengthInWords = 0;
    SegmentWords _words;
};

class CPlatraShared : public PlatraSharedView {
public:
    explicit CPlatraShared(std::string keyFile = "/tmp/pll_sharing");

    // True when attached afterwards; a second call on an attached view changes nothing.
    bool attach();
    SegmentValue findItem(int32_t tag) const;
    SegmentValue findDeckItem(int32_t groupTag, int32_t deck, int32_t tag) const;

private:
    std::string _keyFile;
};

class CVideoPLShared : public PlatraSharedView {
public:
    bool attach(const std::string& keyFile);
    SegmentValue findItem(int32_t groupTag, int32_t groupIndex, int32_t tag) const;
    SegmentValue findNestedItem(int32_t groupTag, int32_t groupIndex, int32_t subGroupTag, int32_t subGroupIndex,
                                int32_t tag) const;
};

}  // namespace prasket::djlink
