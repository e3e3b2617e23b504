// What the restore program says about itself on --help and --version.
#pragma once

#include <string>

#include "platform/program_arguments.h"

namespace orv {

// The restore program's name, the given version, its usage line and its help: the two
// commands, the files it reads and what it leaves.
ProgramAbout RestoreProgramAbout(const std::string& version);

}  // namespace orv
