#include "app/SongLoadFollower.h"

#include <filesystem>
#include <memory>

#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/FrameLoop.h"
#include "djlink/ExternalControlInterface.h"
#include "media/MediaSource.h"
#include "platform/UserDefaults.h"

namespace prasket {

namespace {

// What to show for a song without a video of its own: 0 nothing, 1 eject the deck, 2 a random
// media-bank item, 3 the song's audio file.
long unlinkedAudioBehaviour()
{
    return platform::UserDefaults::standardUserDefaults().integerForKey("unlinkedAudioBehaviour");
}

bool nonEmpty(const std::optional<std::string>& path)
{
    return path && !path->empty();
}

}  // namespace

void SongLoadFollower::pollLoadTimer(bool useExternalControl)
{
    djlink::ExternalControlInterface* link = _parts.externalControl;
    // The counters stay as they were while the link is down, so a song loaded meanwhile is
    // followed once it is back.
    const bool following = link && link->isConnected(true) && useExternalControl;
    const bool justConnected = following && !_following;
    _following = following;
    if (!following) return;
    const int counters[2] = {link->numberOfSongsLoaded(0), link->numberOfSongsLoaded(1)};
    for (unsigned deck = 0; deck < 2; ++deck) {
        // Any difference counts: a counter going down means the DJ software restarted. Right after
        // the link comes up, the song already on a deck counts too: its counter may equal the one
        // last seen (a DJ application restarted since, or one that does not count the songs it
        // restores at its start), and that song would otherwise wait for the next load.
        const bool changed = counters[deck] != _last_num_songs_loaded[deck];
        _last_num_songs_loaded[deck] = counters[deck];
        if (changed || (justConnected && hasSong(deck)))
            followDeck(deck);
        else if (justConnected && _parts.linkButton)
            _parts.linkButton(deck, false, false);  // no song on that deck: nothing to link
    }
}

bool SongLoadFollower::hasSong(unsigned deck) const
{
    djlink::ExternalControlInterface& link = *_parts.externalControl;
    const int index = int(deck);
    for (const std::string& text : {link.getSongName(index), link.getSongArtist(index), link.getSongAlbum(index),
                                    link.getSongGenre(index), link.getVideoPath(index), link.getAudioPath(index)})
        if (!text.empty()) return true;
    return false;
}

void SongLoadFollower::followDeck(unsigned deck)
{
    djlink::ExternalControlInterface& link = *_parts.externalControl;
    const int index = int(deck);
    SongFields& song = _songs[deck];
    SongFields read{link.getSongName(index), link.getSongArtist(index), link.getSongAlbum(index), ""};
    if (read.name != song.name || read.album != song.album || read.artist != song.artist) {
        song.name = read.name;
        song.album = read.album;
        song.artist = read.artist;
        if (_parts.frameLoop)
            _parts.frameLoop->setSongData(deck, std::make_shared<const std::string>(song.name),
                                          std::make_shared<const std::string>(song.artist),
                                          std::make_shared<const std::string>(song.album));
    }
    song.genre = link.getSongGenre(index);

    std::optional<std::string> video;
    if (_parts.deckManager) video = checkVideoPath(link.getVideoPath(index));
    const std::string audio = checkVideoPath(link.getAudioPath(index));
    bool linked = false;
    std::optional<std::string> chosen = candidatePath(deck, video, audio);
    if (!nonEmpty(chosen) && _parts.linksLibrary) {
        chosen = _parts.linksLibrary->getExactLink(song.name, song.artist, song.album, song.genre);
        linked = chosen && MediaSource::canCreateMediaSourceWithFile(*chosen);
        if (!linked) chosen = videoPathForUnlinkedMedia(deck);
    }

    // The beat grid comes from the audio file when there is one, else from the chosen file.
    link.loadBeatTrack(!audio.empty() ? audio : chosen.value_or(""), index);

    if (chosen && MediaSource::canCreateMediaSourceWithFile(*chosen) && _parts.deckManager) {
        const Deck* target = _parts.deckManager->deck(deck);
        // The clip the deck plays, loaded again, is loaded only when its file is gone: the deck
        // then keeps its picture and says that the file is missing.
        std::error_code error;
        if (target && (target->mediaPath() != chosen || !std::filesystem::exists(*chosen, error)))
            _parts.deckManager->loadMedia(chosen, deck);
    }
    if (_parts.linkButton) {
        const bool anyField = !song.name.empty() || !song.artist.empty() || !song.album.empty() || !song.genre.empty();
        _parts.linkButton(deck, anyField, linked);
    }
}

// The DJ software's own paths: the video path, else the audio path, unless that is an audio
// file that the unlinked-song choice does not show.
std::optional<std::string> SongLoadFollower::candidatePath(unsigned deck, const std::optional<std::string>& video,
                                                           const std::string& audio)
{
    std::optional<std::string> candidate = nonEmpty(video) ? video : std::optional<std::string>(audio);
    if (nonEmpty(candidate) && MediaSource::canCreateMediaSourceWithFile(*candidate) &&
        MediaSource::isAudioOnlyFile(*candidate)) {
        switch (unlinkedAudioBehaviour()) {
            case 0:
                candidate.reset();
                break;
            case 1:
                if (_parts.deckManager) _parts.deckManager->ejectMedia(deck);
                candidate.reset();
                break;
            case 2:
                candidate = _parts.randomMediaPath ? _parts.randomMediaPath() : std::nullopt;
                break;
            default:
                break;  // the audio file itself is shown
        }
    }
    return candidate;
}

std::string SongLoadFollower::checkVideoPath(const std::string& path) const
{
    std::error_code error;
    if (path.size() < 2 || std::filesystem::exists(path, error)) return path;
    if (!_parts.volumePaths) return path;
    const size_t relative = path.find_first_not_of('/');
    if (relative == std::string::npos) return path;
    for (std::string volume : _parts.volumePaths()) {
        while (volume.size() > 1 && volume.back() == '/')
            volume.pop_back();
        const std::string candidate = (volume == "/" ? "" : volume) + "/" + path.substr(relative);
        if (std::filesystem::exists(candidate, error)) return candidate;
    }
    return path;
}

std::optional<std::string> SongLoadFollower::videoPathForUnlinkedMedia(unsigned deck)
{
    const SongFields& song = _songs[deck > 0 ? 1 : 0];
    switch (unlinkedAudioBehaviour()) {
        case 3: {
            if (!_parts.externalControl) return std::nullopt;
            std::string match = _parts.externalControl->getLibraryMatchForSong(song.name, song.artist, song.album);
            return match.empty() ? std::nullopt : std::optional<std::string>(std::move(match));
        }
        case 2:
            return _parts.randomMediaPath ? _parts.randomMediaPath() : std::nullopt;
        case 1:
            if (_parts.deckManager) _parts.deckManager->ejectMedia(deck > 0 ? 1 : 0);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace prasket
