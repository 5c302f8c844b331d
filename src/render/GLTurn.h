// The GL turn: at most one thread of the program issues GL at a time, whatever context it uses.
//
// Mesa's software rasteriser keeps one list of every context of a screen, and a swap (or any flush
// of a window's buffer) walks the pending draws of all of them while their own threads go on
// adding draws and the rasteriser's threads free finished ones; nothing in the driver orders those
// reads. Two threads that issue GL on contexts of one screen at the same time therefore crash it
// now and then (a read through a freed scene). The frame thread, the previews' presenter and the
// main thread's loads all take this turn: a thread holds it from making one of the program's
// contexts current until it has none current any more, or for a `Hold`'s scope.
//
// Threads: any. The turn is served in the order it was asked for, so that the presenter, which
// asks for it as the frame ends, shows its pictures between two frames instead of losing the race
// to the next one. Re-entrant on the thread that holds it. Lock order: the display lock, then the
// turn, then the native surface lock (`NativeSurfaceWatch::surfaceLock`); nobody waits for the turn
// while holding the surface lock.
#pragma once

namespace prasket::glturn {

// Takes the turn for the calling thread, waiting behind every earlier asker; nested calls only count.
void take();
// Gives back one take(); the turn goes with the last one and the thread's contexts.
void give();

// A context of the program is about to be made current on the calling thread: the thread holds the
// turn from now on (taken once however often it makes contexts current).
void contextMakingCurrent();
// The calling thread has no GL context current any more: its turn goes, unless a Hold keeps it.
void contextsReleased();

// True when the calling thread holds the turn.
bool heldByThisThread();

// The turn for a scope.
class Hold {
public:
    Hold() { take(); }
    ~Hold() { give(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

}  // namespace prasket::glturn
