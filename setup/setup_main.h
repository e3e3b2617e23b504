// The setup program's start-up: the elevation check, the application object with its
// title and standard error report, the window, and the message loop.
#pragma once

namespace orv {

// Runs the program; returns its exit code, which is always 0. A process without
// administrator rights starts an elevated copy of itself and ends without a window.
int RunSetupProgram(int argc, char** argv);

}  // namespace orv
