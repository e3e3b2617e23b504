// The check the save button runs before it writes anything: root schedules and saves
// only into a layout that root alone can change.
#pragma once

#include <string>

namespace orv {

// "Unsafe permissions: <path> (<owner>, <mode>)." for the first place, of the running
// setup program, the console program beside it, their folder exe_folder (ending in a
// separator), the settings file there and the client library the settings would name,
// that someone other than root could change (see UnsafePlaceOf); empty when root may
// rely on all of them.
std::string UnsafeLayoutText(const std::string& exe_folder, const std::string& client_library);

}  // namespace orv
