// "list [--verify]": the archives of the destination, newest first.
#pragma once

#include "restore/restore_place.h"

namespace orv {

// Prints one line for each archive of the plan's destination that this system names
// (ListDestinationArchives): its name, when its backup was taken, its size and
// whether it is encrypted; with verify, "verified" or why it is not, after reading each
// one back whole with the password of the place (progress on a terminal). Raises ERestoreFailure
// when the destination cannot be listed, and with verify when an archive did not pass.
void ListArchives(const RestorePlace& place, bool verify);

}  // namespace orv
