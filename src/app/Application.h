// The process's life: start-up, the event loop and quitting. Called once from main().
#pragma once

namespace prasket {

// Runs Prasket and answers the process's exit status.
int runApplication(int argc, char** argv);

}  // namespace prasket
