// The application core's settings files: where each core manager's file lies in the settings
// folder, the mapping-set operations of the MIDI window (load, save, delete, reset, the list of
// named sets), and the files of the live media bank and the song-to-video link library, which
// this object owns from launch to quit. It also answers the song-load follower's link lookups.
//
// Every write replaces its file through a temporary file and a rename; a file that exists but
// cannot be read is kept aside before anything could overwrite it (see core/UnreadableFile.h).
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SongLoadFollower.h"
#include "media/MediaBank.h"
#include "media/MediaLinkLibrary.h"

namespace prasket {

class ControlManager;

class AppSettingsFiles : public MediaLinkLibrary {
public:
    // The settings folder with a trailing "/"; creates nothing.
    static std::string prasketHomePath();
    static std::string MIDIDeviceSettingsPath();
    // The other paths create the settings folder when it is missing.
    static std::string pathForFXSequencer();
    static std::string pathForMixerFX();
    static std::string pathForSamplerManager();
    static std::string pathForOldMediaLibrary();
    static std::string pathForMediaBank();
    static std::string pathForLinksLibrary();

    // `controlManager` may be null (then the mapping operations only refresh the list).
    explicit AppSettingsFiles(ControlManager* controlManager = nullptr) : _controlManager(controlManager) {}

    // The names of the user's mapping sets (".xml" files of the mappings folder other than the
    // autosave file), also handed to the list receiver when one is set.
    std::vector<std::string> updateControlMappingsList();
    void setMappingListReceiver(std::function<void(const std::vector<std::string>&)> receiver)
    {
        _mappingListReceiver = std::move(receiver);
    }
    void onMappingLoad(const std::string& name);
    void onMappingSave(const std::string& name);
    void onMappingDelete(const std::string& name);
    void onMappingReset();

    // MediaBank.xml; without a readable one, the first bank of the old media library; else empty.
    void loadMediaBank();
    bool saveMediaBank() const;
    MediaBank* mediaBank() const { return _mediaBank.get(); }

    void loadLinksLibrary();
    bool saveLinksLibrary() const;
    NSMediaLinkLibrary* linksLibrary() const { return _linksLibrary.get(); }
    // The deck's link button: links (on) or unlinks (off) the deck's media with its song and
    // writes the library at once. False when linking was refused (the button then goes off).
    bool setDeckLink(bool on, const std::string& mediaPath, const SongLoadFollower::SongFields& song);

    std::optional<std::string> getExactLink(const std::string& name, const std::string& artist,
                                            const std::string& album, const std::string& genre) override;

private:
    ControlManager* _controlManager;
    std::function<void(const std::vector<std::string>&)> _mappingListReceiver;
    std::unique_ptr<MediaBank> _mediaBank;
    std::unique_ptr<NSMediaLinkLibrary> _linksLibrary;
};

}  // namespace prasket
