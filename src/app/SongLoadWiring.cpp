/*
 * Fills the follower's parts from the given pointers and wraps the random item and the volume list
 * in callbacks that ask afresh at each call. externalControl is not set here and stays null in the
 * result.
 */
#include "app/SongLoadWiring.h"

#include "app/AppSettingsFiles.h"
#include "platform/Workspace.h"

namespace prasket {

SongLoadFollowerParts songLoadFollowerParts(DeckManager* deckManager, FrameLoop* frameLoop, AppSettingsFiles* files,
                                            std::function<void(unsigned deck, bool enabled, bool on)> linkButton)
{
    SongLoadFollowerParts parts;
    parts.linkButton = std::move(linkButton);
    parts.deckManager = deckManager;
    parts.frameLoop = frameLoop;
    parts.linksLibrary = files;
    // The callback keeps the bare pointer, so files must outlive the returned parts.
    if (files) {
        // Asked at each song load, so an item added to the bank meanwhile can be chosen.
        parts.randomMediaPath = [files]() -> std::optional<std::string> {
            const MediaBank* bank = files->mediaBank();
            return bank ? bank->randomMediaPath() : std::nullopt;
        };
    }
    // A volume mounted after launch is found too.
    parts.volumePaths = [] {
        std::vector<std::string> roots;
        for (const auto& volume : platform::Workspace::mountedVolumes())
            roots.push_back(volume.rootPath);
        return roots;
    };
    return parts;
}

}  // namespace prasket
