// The application-wide front of the DJ-software link: it holds the available interfaces (slot 0
// follows no DJ software, slot 1 follows Platra) and forwards every query to the selected one.
//
// Threads: the selection changes only on the main thread, with the application's display lock
// held, so no frame sees an interface while its connection changes; queries may come from any
// thread and read the selection atomically.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "djlink/ExternalControlInterface.h"

namespace prasket::djlink {

class ExternalControl : public ExternalControlInterface {
public:
    // Slot 1 is `platra` (a PlatraExternalControl when none is given); slot 1 is selected.
    explicit ExternalControl(std::unique_ptr<ExternalControlInterface> platra = nullptr);
    ~ExternalControl() override;

    unsigned numControllers() const { return 2; }
    // Empty for an index above 1 or an empty slot.
    std::string controllerTitle(unsigned index);
    unsigned selectedController() const { return _externalControlSelect.load(); }
    // Disconnects the selected interface when it is connected, then selects and connects the
    // new one; an index above 1 or the current one changes nothing.
    void setSelectedController(unsigned index);
    ExternalControlInterface* controller(unsigned index) const;

    std::string controllerDescription() override;
    std::string processDescription() override;
    bool connect() override;
    void disconnect() override;
    bool isConnected(bool check) override;
    double connectionLevel() override;
    unsigned numberOfSupportedControlInputs(unsigned fader) override;
    void loadBeatTrack(const std::string& path, int deck) override;
    bool supportsBeat(int deck) override;
    float beatForTime(float time, float bpm, int deck) override;
    void update() override;
    int numberOfSongsLoaded(int deck) override;
    std::string getSongName(int deck) override;
    std::string getSongArtist(int deck) override;
    std::string getSongAlbum(int deck) override;
    std::string getSongGenre(int deck) override;
    std::string getAudioPath(int deck) override;
    std::string getVideoPath(int deck) override;
    std::string getLibraryMatchForSong(const std::string& song, const std::string& artist,
                                       const std::string& album) override;
    void setNeedsAudioMatch(bool needs) override;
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

private:
    // The selected interface; the plain interface when its slot is empty.
    ExternalControlInterface& selected();

    std::array<std::unique_ptr<ExternalControlInterface>, 2> _externalControl;
    std::atomic<unsigned> _externalControlSelect{1};
    ExternalControlInterface _none;
};

}  // namespace prasket::djlink
