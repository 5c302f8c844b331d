// The application's DJ-software link: the link's front with its interfaces, the frame loop's
// view of it, the song-load follower, and the connection upkeep of the main-thread poll. Made
// at launch, after the decks and the frame loop; released at quit, after the display link has
// stopped.
//
// Threads: main thread, except the frame interface, which the display-link thread reads. The
// selection and every connect run with the display lock held, so no frame reads the link
// while its connection changes; a disconnect that the link notices by itself needs no lock,
// because a segment stays mapped until the last reader lets go of it.
#pragma once

#include <memory>

#include "app/BeatDetectorFrameAdapter.h"
#include "app/ExternalControlFrameAdapter.h"
#include "app/SongLoadFollower.h"
#include "djlink/ExternalControl.h"

namespace prasket {

namespace platform {
class DisplayLock;
}
struct FrameSettings;

class DJLinkController {
public:
    // `link` stands in for the program's own link (tests); `parts` need no external control.
    DJLinkController(platform::DisplayLock* displayLock, FrameSettings& settings, SongLoadFollowerParts parts,
                     std::unique_ptr<djlink::ExternalControl> link = nullptr);
    ~DJLinkController();

    // Selects the interface of the user default externalControllerSelect and connects it; the
    // frame follows the DJ software from then on when it is connected.
    void launch();
    // Tells the link whether songs without a video are to be matched in the DJ software's
    // library (unlinkedAudioBehaviour 3); runs at launch and whenever that default changes.
    void onUnlinkedAudioBehaviourSlider();
    // The frame loop's seam.
    ExternalControlInterface* frameInterface() { return &_frameInterface; }
    // The frame loop's bass levels, from the detector that runs on the link from creation on.
    BeatLevelSource* beatLevelSource() { return &_beatDetector; }
    djlink::ExternalControl& externalControl() { return *_externalControl; }
    SongLoadFollower& follower() { return _follower; }

    // One tick of the 60 Hz poll: every 49th tick reconnects a lost link and refreshes whether
    // the DJ software drives the decks.
    void pollTick();
    // One tick of the 10 Hz song-load follower.
    void pollLoadTimer();
    bool useExternalControl() const;
    // The connection light: the link's level as last read, and its tooltip (the DJ software's
    // description while connected, "Not Connected" while an interface is selected but not
    // connected, empty when none is selected).
    double connectionLevel() const { return _connectionLevel; }
    const std::string& connectionDescription() const { return _connectionDescription; }

private:
    void connectWithDisplayLock();
    void describeConnection(bool connected);

    platform::DisplayLock* _displayLock;
    FrameSettings& _settings;
    std::unique_ptr<djlink::ExternalControl> _externalControl;
    ExternalControlFrameAdapter _frameInterface;
    SongLoadFollower _follower;
    BeatDetectorFrameAdapter _beatDetector;  // stopped before the link it reads goes
    int _reconnectCounter = 0;
    double _connectionLevel = -2.0;
    std::string _connectionDescription;
    int _behaviourObserver = -1;
};

}  // namespace prasket
