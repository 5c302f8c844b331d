// Counts the threads that have a GLX context current at the same time, whoever made it current
// (the program's contexts, the toolkit's own moments with a new context): the test program stands
// in for the two GLX functions that make a context current (it exports them, so the toolkit's GLX
// integration, loaded later, calls these) and passes each call on to the real one.
// Any thread.
#pragma once

namespace prasket::test::glcurrent {

// True once a context was made current through the stand-ins: the counting works.
bool watching();
// The most threads seen with a context current at once since the last reset.
int mostThreadsAtOnce();
void reset();

}  // namespace prasket::test::glcurrent
