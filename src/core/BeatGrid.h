// The beat information of one file, and the lookup from a play position in seconds to a beat
// position. Three value classes, from the richest source to the poorest:
// - BeatGrid: the DJ software's marker grid (marker times, the beats between neighbouring
//   markers, and a tempo used before the first and after the last marker);
// - BPMGrid: a constant tempo counted from a first beat;
// - BeatObject: what a file carries (either grid, both or none) and the choice between them.
// The media sources and the DJ link both read these grids, which is why they live in core.
//
// Threads: a grid is filled by one reader on its own thread and only read once handed over;
// the classes hold no lock. Whoever shares a BeatObject between threads guards it (the beat
// manager with its lock). beatForTime and calculateBeat allocate nothing, so the display-link
// thread calls them every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace prasket {

class BeatGrid {
public:
    // Every reader allocates this many marker slots; later markers are dropped.
    static constexpr unsigned kReaderCapacity = 1024;
    static constexpr float kDefaultBPM = 120.0f;

    explicit BeatGrid(unsigned capacity = kReaderCapacity);

    void reset();
    void setBPM(float bpm) { _bpm = bpm; }
    float bpm() const { return _bpm; }
    // Marker `index` at `time` seconds, `beats` after the marker before it (the count of
    // marker 0 takes part in no computation). An index beyond the capacity is dropped.
    void addPosition(float time, uint32_t beats, unsigned index);
    // Validates the markers (times must rise strictly; otherwise the grid is emptied) and
    // counts the beats at every marker.
    void finish();
    bool isValid() const { return _isValid; }
    // Beats since the marker at or before `time` (negative before the first marker, counted
    // on at the grid's tempo after the last); 0 for an invalid or empty grid.
    float beatForTime(float time) const;

    unsigned maxCapacity() const { return static_cast<unsigned>(_position.size()); }
    unsigned count() const { return _capacity; }
    float position(unsigned index) const { return _position[index]; }
    uint32_t beats(unsigned index) const { return _beats[index]; }
    float cumulativeBeats(unsigned index) const { return _cummulativeBeats[index]; }

    // The positive remainder of `beat` modulo `length` (> 0), in [0, length): the phase
    // within a beat, a bar or a sequence.
    static float calculateBeat(float beat, float length);

private:
    unsigned _capacity = 0;
    std::vector<float> _position;
    std::vector<uint32_t> _beats;
    std::vector<float> _cummulativeBeats;
    float _bpm = kDefaultBPM;
    bool _isValid = false;
};

class BPMGrid {
public:
    void reset();
    // Also selects the stored tempo over the external controller's.
    void setBPM(float bpm);
    float bpm() const { return _bpm; }
    void setFirstBeat(float seconds) { _firstBeat = seconds; }
    float firstBeat() const { return _firstBeat; }
    // Valid when the tempo is positive; a tempo of 0 or less keeps the previous validity.
    void finish();
    bool isValid() const { return _isValid; }
    float beatForTime(float time) const;
    // tempo / 60 x time; 0 for a tempo not above 0.
    static float beatForTime(float time, float bpm);

private:
    bool _useBPM = false;  // not cleared by reset
    float _bpm = BeatGrid::kDefaultBPM;
    float _externalControllerBPM = BeatGrid::kDefaultBPM;
    float _firstBeat = 0.0f;
    bool _isValid = false;
};

class BeatObject {
public:
    void reset();
    void setBeatGrid(std::shared_ptr<const BeatGrid> grid) { _beatGrid = std::move(grid); }
    void setBPMGrid(std::shared_ptr<const BPMGrid> grid) { _bpmGrid = std::move(grid); }
    const std::shared_ptr<const BeatGrid>& beatGrid() const { return _beatGrid; }
    const std::shared_ptr<const BPMGrid>& bpmGrid() const { return _bpmGrid; }
    bool isValid() const;
    // The valid marker grid, else the valid tempo grid, else the tempo passed in; never mixed.
    float beatForTime(float time, float bpm) const;

private:
    std::shared_ptr<const BeatGrid> _beatGrid;
    std::shared_ptr<const BPMGrid> _bpmGrid;
};

}  // namespace prasket
