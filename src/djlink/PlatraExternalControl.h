// The DJ-software interface that follows Platra Live or Platra DJ on this machine. It finds
// the DJ application among the running programs, decides which shared-memory layout it
// publishes (older: Platra Live before 2.4; newer: Platra Live 2.4 and later, Platra DJ),
// attaches the segment, finds the value of every record it needs once, and from then on
// answers the per-frame queries by reading those values. It notices when the DJ application
// quits and lets the segment go.
//
// Threads: connect, disconnect, isConnected(true) and the song and path queries run on the
// main thread; the value queries run on the display-link thread (per frame), the spectrum also
// on the beat detector thread, the EQs on the main thread. The attached segment and the values
// found in it form one immutable binding held by a shared pointer: every query copies the
// pointer under _bindingLock (held for nothing but that copy, or the swap of a connect or
// disconnect) and reads through its own reference, so a disconnect only drops the link's
// reference and the segment is detached when the last reader lets go of it, never while a
// thread reads it.
// The path caches are touched only by the main thread; the two MIDI "has moved" flags are
// atomic because the frame sets them and the main thread clears them.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "djlink/BeatManager.h"
#include "djlink/ExternalControlInterface.h"
#include "djlink/MediaPathText.h"
#include "djlink/PlatraLibraryLoader.h"
#include "djlink/PlatraControl.h"

namespace prasket::djlink {

struct PlatraBinding;

// Where the link looks for the DJ application and its segments. The defaults are the DJ
// software's own places; tests point them at their own folder and at a simulator.
struct PlatraLinkSettings {
    // Executable names of the two DJ applications.
    std::string platraLiveIdentifier = "platra-live";
    std::string platraDJIdentifier = "platra-dj";
    std::string olderKeyFile = "/tmp/pll_sharing";
    std::string newerKeyFolder = "/tmp/";
    std::string newerKeyPrefix = "pllv_shar";
    std::function<double()> clock;  // the program clock when empty
    LibraryLoaderSettings library;
};

class PlatraExternalControl : public ExternalControlInterface {
public:
    static constexpr unsigned kNumControlSlots = 36;
    // Seconds between a first sighting and the attach, and between two running-program checks.
    static constexpr double kWaitSeconds = 4.0;

    explicit PlatraExternalControl(PlatraLinkSettings settings = {});
    ~PlatraExternalControl() override;

    std::string controllerTitle() override { return "Platra DJ / Platra Live"; }
    std::string processDescription() override { return processDescriptionPlatraLive(); }
    std::string processDescriptionPlatraLive() const { return _settings.platraLiveIdentifier; }
    std::string processDescriptionPlatraDJ() const { return _settings.platraDJIdentifier; }
    std::string controllerDescription() override;
    // "2.4.1" gives 204; fewer than two parts give 0.
    static int32_t versionNumberFromString(const std::string& text);

    bool connect() override;
    void disconnect() override;
    bool isConnected(bool check) override;
    double connectionLevel() override;
    unsigned numberOfSupportedControlInputs(unsigned fader) override;

    int numberOfSongsLoaded(int deck) override;
    std::string getSongName(int deck) override;
    std::string getSongArtist(int deck) override;
    std::string getSongAlbum(int deck) override;
    std::string getSongGenre(int deck) override;
    std::string getAudioPath(int deck) override;
    std::string getVideoPath(int deck) override;
    void setNeedsAudioMatch(bool needs) override { _needsAudioMatch = needs; }
    std::string getLibraryMatchForSong(const std::string& song, const std::string& artist,
                                       const std::string& album) override
    {
        return _libraryLoader.getLibraryMatchForSong(song, artist, album);
    }
    PlatraLibraryLoader& libraryLoader() { return _libraryLoader; }

    void loadBeatTrack(const std::string& path, int deck) override { _beatManager.loadFile(path, deck); }
    bool supportsBeat(int deck) override { return _beatManager.supportsBeat(deck); }
    float beatForTime(float time, float bpm, int deck) override { return _beatManager.beatForTime(time, bpm, deck); }
    BeatManager& beatManager() { return _beatManager; }

    double songPosition(int deck) override;
    double songLength(int deck) override;
    double songVelocity(int deck) override;
    double outputLevel(int deck) override;
    double BPM(int deck) override;
    double FFTBin(unsigned bin, int deck) override;
    double faderValue(int deck, unsigned fader) override;

    bool hasNewValue(unsigned slot, double seconds) override;
    int getValue(unsigned slot) override;
    double getDoubleValue(unsigned slot) override;
    void updateControlDefinition(ControlDefinition* definition, unsigned slot) override;
    // The object in a video-panel slot; null for an empty slot.
    PlatraControl* control(unsigned slot) const { return slot < kNumControlSlots ? _controls[slot] : nullptr; }

    // 0 older layout, 1 newer layout of Platra Live, 2 Platra DJ; kept after a disconnect.
    int32_t controlType() const { return _platra_control_type; }
    int32_t versionNumber() const { return _versionNumber; }

    // 0..1 with the crossfader's dead zones at both ends.
    static double faderDeadZoneCurve(double value);

private:
    struct Scan {
        bool live = false;
        bool dj = false;
        std::string applicationPath;
    };

    double now() const;
    Scan scanRunningApplications() const;
    int32_t readVersion(const std::string& applicationPath) const;
    std::shared_ptr<const PlatraBinding> attachNewer(const Scan& scan) const;
    // The last own key file of the newer layout by name; empty when there is none.
    std::string newestKeyFile() const;
    static bool publishesNewerLayout(const Scan& scan, int32_t version);
    // The bound segment is not the one the running DJ application publishes now.
    bool isStale(const PlatraBinding& bound, const Scan& scan) const;
    std::shared_ptr<const PlatraBinding> attachOlder() const;
    std::shared_ptr<const PlatraBinding> binding() const;
    // Replaces the binding; the old one is let go outside the lock, since letting go of the
    // last reference detaches its segment.
    void setBinding(std::shared_ptr<const PlatraBinding> next);
    std::string songText(int deck, int field);
    std::string repairedPath(const PlatraBinding& binding, int deck, bool video);
    bool mxrConnected(const PlatraBinding& binding) const;
    unsigned midiUpfaderInputs(const PlatraBinding& binding);
    void createControls();
    // The library is read only for the older layout, and only once matching is wanted.
    void startLibraryIfWanted();

    PlatraLinkSettings _settings;
    int32_t _versionNumber = 0;
    std::array<PathCache, 2> _PL24_video_path_cache{};  // deck A, deck B
    std::array<PathCache, 2> _PL24_audio_path_cache{};
    std::array<PlatraControl*, kNumControlSlots> _controls{};
    double _checkPLIsRunningWaitUntilTime = 0.0;
    bool _PLWasRunning = true;  // a DJ application running at start is attached at once
    double _connectWaitUntilTime = 0.0;
    mutable std::mutex _bindingLock;                // held only to copy or swap the pointer
    std::shared_ptr<const PlatraBinding> _binding;  // guarded by _bindingLock
    int32_t _platra_control_type = 0;
    std::array<std::atomic<bool>, 2> _use_upfader_midi_position{};
    std::array<std::array<std::unique_ptr<PlatraKnob>, 2>, 2> _videoEffectPKnobs;  // [value, select][deck]
    std::array<std::unique_ptr<PlatraButton>, 2> _videoEffectPButtons;
    std::unique_ptr<PlatraKnob> _videoFaderKnob;
    std::array<std::array<std::unique_ptr<PlatraButton>, 6>, 2> _videoButtons;
    bool _needsAudioMatch = false;
    BeatManager _beatManager;
    PlatraLibraryLoader _libraryLoader;
};

}  // namespace prasket::djlink
