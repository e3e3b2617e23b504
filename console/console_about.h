// What the console program says about itself on --help and --version.
#pragma once

#include <string>

#include "platform/program_arguments.h"

namespace orv {

// The console program's name, the given version and its help: what a run does, the files
// it reads and writes, and where the scheduled run leaves them.
ProgramAbout ConsoleProgramAbout(const std::string& version);

}  // namespace orv
