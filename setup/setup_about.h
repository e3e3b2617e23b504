// What the setup program says about itself on --help and --version.
#pragma once

#include <string>

#include "platform/program_arguments.h"

namespace orv {

// The setup program's name, the given version and its help: what the window does, the
// files it writes, and where the scheduled run leaves its own.
ProgramAbout SetupProgramAbout(const std::string& version);

}  // namespace orv
