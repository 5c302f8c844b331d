/*
 * Owns two interfaces and passes each query to the selected one. The selection is read anew for
 * every call, so two queries in a row can reach different interfaces if it changes between them.
 * supportsControl needs no forwarding here, because the base derives it from
 * numberOfSupportedControlInputs, which is forwarded.
 */
#include "djlink/ExternalControl.h"

#include "djlink/PlatraExternalControl.h"

namespace prasket::djlink {

// Nothing is connected yet. As slot 1 is already selected, setSelectedController(1) returns early
// at this point; the first connection has to come from connect().
ExternalControl::ExternalControl(std::unique_ptr<ExternalControlInterface> platra)
{
    _externalControl[0] = std::make_unique<ExternalControlInterface>();
    _externalControl[1] = platra ? std::move(platra) : std::make_unique<PlatraExternalControl>();
}

ExternalControl::~ExternalControl()
{
    // Passing false asks for the known state without a new check whether the DJ application runs.
    for (auto& slot : _externalControl)
        if (slot && slot->isConnected(false)) slot->disconnect();
}

std::string ExternalControl::controllerTitle(unsigned index)
{
    ExternalControlInterface* slot = controller(index);
    return slot ? slot->controllerTitle() : std::string();
}

// The pointer stays owned by this object and is null for an index above 1.
ExternalControlInterface* ExternalControl::controller(unsigned index) const
{
    return index < _externalControl.size() ? _externalControl[index].get() : nullptr;
}

void ExternalControl::setSelectedController(unsigned index)
{
    // Choosing the current index again returns here, so a running connection is not dropped and
    // reopened.
    if (index > 1 || index == _externalControlSelect.load()) return;
    if (ExternalControlInterface* current = controller(_externalControlSelect.load()))
        if (current->isConnected(false)) current->disconnect();
    // The old interface is disconnected before the switch and the new one connected after it, so
    // queries made during connect already go to the new one. The selection stands even if connect
    // answers false.
    _externalControlSelect.store(index);
    if (ExternalControlInterface* next = controller(index)) next->connect();
}

// The fallback object lets every forwarding method use the reference without a null test.
ExternalControlInterface& ExternalControl::selected()
{
    ExternalControlInterface* slot = controller(_externalControlSelect.load());
    return slot ? *slot : _none;
}

std::string ExternalControl::controllerDescription()
{
    return selected().controllerDescription();
}
std::string ExternalControl::processDescription()
{
    return selected().processDescription();
}
bool ExternalControl::connect()
{
    return selected().connect();
}
void ExternalControl::disconnect()
{
    selected().disconnect();
}
bool ExternalControl::isConnected(bool check)
{
    return selected().isConnected(check);
}
double ExternalControl::connectionLevel()
{
    return selected().connectionLevel();
}
// Also decides supportsControl for this front, since the base calls it virtually.
unsigned ExternalControl::numberOfSupportedControlInputs(unsigned fader)
{
    return selected().numberOfSupportedControlInputs(fader);
}
void ExternalControl::loadBeatTrack(const std::string& path, int deck)
{
    selected().loadBeatTrack(path, deck);
}
bool ExternalControl::supportsBeat(int deck)
{
    return selected().supportsBeat(deck);
}
float ExternalControl::beatForTime(float time, float bpm, int deck)
{
    return selected().beatForTime(time, bpm, deck);
}
// Only the selected interface gets the per-frame call; the other one is not advanced.
void ExternalControl::update()
{
    selected().update();
}
// The counter belongs to the selected interface, so a switch can change the number without a new
// song: slot 0 answers 0.
int ExternalControl::numberOfSongsLoaded(int deck)
{
    return selected().numberOfSongsLoaded(deck);
}
std::string ExternalControl::getSongName(int deck)
{
    return selected().getSongName(deck);
}
std::string ExternalControl::getSongArtist(int deck)
{
    return selected().getSongArtist(deck);
}
std::string ExternalControl::getSongAlbum(int deck)
{
    return selected().getSongAlbum(deck);
}
std::string ExternalControl::getSongGenre(int deck)
{
    return selected().getSongGenre(deck);
}
std::string ExternalControl::getAudioPath(int deck)
{
    return selected().getAudioPath(deck);
}
std::string ExternalControl::getVideoPath(int deck)
{
    return selected().getVideoPath(deck);
}
std::string ExternalControl::getLibraryMatchForSong(const std::string& song, const std::string& artist,
                                                    const std::string& album)
{
    return selected().getLibraryMatchForSong(song, artist, album);
}
void ExternalControl::setNeedsAudioMatch(bool needs)
{
    selected().setNeedsAudioMatch(needs);
}
double ExternalControl::songPosition(int deck)
{
    return selected().songPosition(deck);
}
// With slot 0 selected this is kDefaultSongLength, a huge number rather than 0, which matters to
// code that divides by it or subtracts from it.
double ExternalControl::songLength(int deck)
{
    return selected().songLength(deck);
}
double ExternalControl::songVelocity(int deck)
{
    return selected().songVelocity(deck);
}
double ExternalControl::outputLevel(int deck)
{
    return selected().outputLevel(deck);
}
double ExternalControl::BPM(int deck)
{
    return selected().BPM(deck);
}
double ExternalControl::FFTBin(unsigned bin, int deck)
{
    return selected().FFTBin(bin, deck);
}
double ExternalControl::faderValue(int deck, unsigned fader)
{
    return selected().faderValue(deck, fader);
}
// Slot 0 answers false here, which tells its constant 0 from getValue apart from a control that
// was really set to 0.
bool ExternalControl::hasNewValue(unsigned slot, double seconds)
{
    return selected().hasNewValue(slot, seconds);
}
int ExternalControl::getValue(unsigned slot)
{
    return selected().getValue(slot);
}
double ExternalControl::getDoubleValue(unsigned slot)
{
    return selected().getDoubleValue(slot);
}
// With slot 0 selected the definition is left as it was, since the base version does nothing.
void ExternalControl::updateControlDefinition(ControlDefinition* definition, unsigned slot)
{
    selected().updateControlDefinition(definition, slot);
}

}  // namespace prasket::djlink
