// What the song-load follower is given at launch: the decks, the frame loop, the media bank's
// random item for songs without a video, the song-to-video link library and the mounted
// volumes under which a path stored for another mount point is looked for.
//
// Threads: the parts are called on the main thread, where the follower runs.
#pragma once

#include <functional>

#include "app/SongLoadFollower.h"

namespace prasket {

class AppSettingsFiles;

// `files` owns the live media bank and the link library; any argument may be null, which
// leaves its part empty.
// `linkButton` shows on a deck's transport panel whether its song's video came from the link
// library (it may be empty, or look the panels up when they come later).
SongLoadFollowerParts songLoadFollowerParts(DeckManager* deckManager, FrameLoop* frameLoop, AppSettingsFiles* files,
                                            std::function<void(unsigned deck, bool enabled, bool on)> linkButton = {});

}  // namespace prasket
