// What the song-load follower is given at launch: the decks, the frame loop, the media bank's
// random item for songs without a video, the song-to-video link library and the mounted
// volumes under which a path stored for another mount point is looked for.
//
// Threads: the parts are called on the main thread, where the follower runs.
#pragma once

#include "app/SongLoadFollower.h"

namespace prasket {

class AppSettingsFiles;

// `files` owns the live media bank and the link library; any argument may be null, which
// leaves its part empty.
SongLoadFollowerParts songLoadFollowerParts(DeckManager* deckManager, FrameLoop* frameLoop, AppSettingsFiles* files);

}  // namespace prasket
