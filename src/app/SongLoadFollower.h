// The song-load follower: ten times a second on the main thread it notices that the DJ has
// loaded a new song on one of the DJ software's decks, reads the song's data, chooses the media
// file to show for it (the DJ software's video path, its audio path, the song-to-video link
// library, then the choice for unlinked songs), starts the reading of the song's beat grid and
// loads the file on the deck of the same index.
//
// Threads: main thread only. The song name, artist and album reach the frame through
// FrameLoop::setSongData, which takes the frame loop's song-data lock; the follower holds no
// lock while it calls into the decks.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace prasket {

namespace djlink {
class ExternalControlInterface;
}
class DeckManager;
class FrameLoop;

// The song-to-video link library as the follower asks it; the media library answers it.
class MediaLinkLibrary {
public:
    virtual ~MediaLinkLibrary() = default;
    // The linked media path of the song; none when it has no link.
    virtual std::optional<std::string> getExactLink(const std::string& name, const std::string& artist,
                                                    const std::string& album, const std::string& genre) = 0;
};

// What the follower works with; every part may be missing, which skips only its own step.
struct SongLoadFollowerParts {
    djlink::ExternalControlInterface* externalControl = nullptr;
    DeckManager* deckManager = nullptr;
    FrameLoop* frameLoop = nullptr;
    MediaLinkLibrary* linksLibrary = nullptr;
    // A random item of the media bank.
    std::function<std::optional<std::string>()> randomMediaPath;
    // The link-with-audio button of a deck's transport panel: enabled, on.
    std::function<void(unsigned deck, bool enabled, bool on)> linkButton;
    // Mounted local volumes, searched for a path the DJ software stores for another mount point.
    std::function<std::vector<std::string>()> volumePaths;
};

class SongLoadFollower {
public:
    struct SongFields {
        std::string name, artist, album, genre;
    };

    explicit SongLoadFollower(SongLoadFollowerParts parts) : _parts(std::move(parts)) {}

    // One tick; `useExternalControl` is whether the DJ software drives the decks.
    void pollLoadTimer(bool useExternalControl);
    // The path, or the first mounted volume under which it exists; unchanged when none.
    std::string checkVideoPath(const std::string& path) const;
    // What to show for a song without a video of its own (may eject the deck); none for nothing.
    std::optional<std::string> videoPathForUnlinkedMedia(unsigned deck);

    const SongFields& songFields(unsigned deck) const { return _songs[deck > 0 ? 1 : 0]; }
    int lastSongsLoaded(unsigned deck) const { return _last_num_songs_loaded[deck > 0 ? 1 : 0]; }

private:
    void followDeck(unsigned deck);
    // Whether the DJ software names a song or a file for the deck.
    bool hasSong(unsigned deck) const;
    std::optional<std::string> candidatePath(unsigned deck, const std::optional<std::string>& video,
                                             const std::string& audio);

    SongLoadFollowerParts _parts;
    std::array<int, 2> _last_num_songs_loaded{0, 0};
    std::array<SongFields, 2> _songs;
    bool _following = false;  // the last tick followed the DJ software
};

}  // namespace prasket
