// Tarnlet's own clock: it shares no code with Prasket at run time, so it carries its own copy.
#pragma once

namespace prasket::tarnlet {

// Seconds of the monotonic clock (unaffected by changes of the wall-clock time).
double secondsNow();

}  // namespace prasket::tarnlet
