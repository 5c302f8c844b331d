// The software rasteriser's thread count (Mesa's llvmpipe reads LP_NUM_THREADS once, when the
// first GL context is made). Left to llvmpipe, it takes a thread per core, and the decks'
// decoder threads then preempt rasteriser threads in the middle of a frame, which stalls the
// whole frame at the rasteriser's barrier. The program leaves cores for the decoders instead,
// unless the user set the variable. Called on the main thread before any GL context exists.
#pragma once

namespace prasket {

// Cores left to the decoders of the two decks by default.
constexpr unsigned kCoresLeftForDecoders = 2;

// Sets LP_NUM_THREADS to the cores less kCoresLeftForDecoders (at least 1) unless it is set.
// Answers the value in force afterwards (0 when unknown).
unsigned chooseRasteriserThreads();

}  // namespace prasket
