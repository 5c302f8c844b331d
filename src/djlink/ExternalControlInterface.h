// How the rest of the program learns about the outside DJ software: one query interface whose
// every operation has a fixed "not connected" answer here. PlatraExternalControl overrides
// them with values read from the DJ software's shared memory; ExternalControl is the front
// that forwards each query to the selected interface.
//
// Deck: 0 deck A, 1 deck B; any other deck answers the default. Fader kinds: 0 crossfader,
// 1 cue fader, 2 upfader of a deck, 3 crossfader contour, 4 upfader contour of a deck, 5 high,
// 6 mid and 7 low EQ of a deck. Video-panel control slots are 0..35.
//
// Threads: queries come from the main thread (connection, song following, EQs), the
// display-link thread (per-frame values) and the beat detector thread (spectrum); the
// interface holds no lock of its own, and an implementation must keep every query safe
// against a concurrent disconnect.
#pragma once

#include <cfloat>
#include <string>

namespace prasket {
struct ControlDefinition;
}

namespace prasket::djlink {

class ExternalControlInterface {
public:
    enum Fader : unsigned {
        kCrossfader = 0,
        kCueFader = 1,
        kUpfader = 2,
        kCrossfaderContour = 3,
        kUpfaderContour = 4,
        kHighEQ = 5,
        kMidEQ = 6,
        kLowEQ = 7,
    };
    static constexpr double kDefaultSongLength = FLT_MAX;
    static constexpr double kNoOutputLevel = -10000.0;

    virtual ~ExternalControlInterface() = default;

    virtual std::string controllerTitle() { return "Prasket"; }
    virtual std::string controllerDescription() { return ""; }
    // The program that receives forwarded key strokes; empty for none.
    virtual std::string processDescription() { return ""; }
    virtual bool connect() { return false; }
    virtual void disconnect() {}
    // `check`: re-check now whether the DJ application still runs.
    virtual bool isConnected(bool /*check*/) { return false; }
    // 0 none, 0.5 partial, 1 full.
    virtual double connectionLevel() { return -1.0; }
    // Every interface answers this by the rule of the base.
    virtual bool supportsControl(unsigned fader) { return numberOfSupportedControlInputs(fader) > 0; }
    // 0 not supplied, 1 one value for both decks, 2 one value per deck.
    virtual unsigned numberOfSupportedControlInputs(unsigned /*fader*/) { return 0; }
    virtual void loadBeatTrack(const std::string& /*path*/, int /*deck*/) {}
    virtual bool supportsBeat(int /*deck*/) { return false; }
    virtual float beatForTime(float /*time*/, float /*bpm*/, int /*deck*/) { return 0.0f; }
    // Once per frame.
    virtual void update() {}
    // A change of the deck's counter means a new song was loaded there.
    virtual int numberOfSongsLoaded(int /*deck*/) { return 0; }
    virtual std::string getSongName(int /*deck*/) { return ""; }
    virtual std::string getSongArtist(int /*deck*/) { return ""; }
    virtual std::string getSongAlbum(int /*deck*/) { return ""; }
    virtual std::string getSongGenre(int /*deck*/) { return ""; }
    virtual std::string getAudioPath(int /*deck*/) { return ""; }
    virtual std::string getVideoPath(int /*deck*/) { return ""; }
    virtual std::string getLibraryMatchForSong(const std::string& /*song*/, const std::string& /*artist*/,
                                               const std::string& /*album*/)
    {
        return "";
    }
    virtual void setNeedsAudioMatch(bool /*needs*/) {}
    // Seconds.
    virtual double songPosition(int /*deck*/) { return 0.0; }
    virtual double songLength(int /*deck*/) { return kDefaultSongLength; }
    // Platter speed: 1 normal forward play, negative backwards.
    virtual double songVelocity(int /*deck*/) { return 0.0; }
    virtual double outputLevel(int /*deck*/) { return kNoOutputLevel; }
    virtual double BPM(int /*deck*/) { return 120.0; }
    // One of the deck's eight spectrum bands.
    virtual double FFTBin(unsigned /*bin*/, int /*deck*/) { return 0.0; }
    // 0..1.
    virtual double faderValue(int /*deck*/, unsigned /*fader*/) { return 0.0; }
    // Video-panel control slots.
    virtual bool hasNewValue(unsigned /*slot*/, double /*seconds*/) { return false; }
    virtual int getValue(unsigned /*slot*/) { return 0; }
    virtual double getDoubleValue(unsigned /*slot*/) { return 0.0; }
    virtual void updateControlDefinition(ControlDefinition* /*definition*/, unsigned /*slot*/) {}
};

}  // namespace prasket::djlink
