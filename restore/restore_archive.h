// "restore ARCHIVE NEW_DATABASE [--documents FOLDER]": a new database from an archive of
// the destination, beside the live one, which is never touched.
#pragma once

#include "restore/restore_command.h"
#include "restore/restore_place.h"

namespace orv {

// Checks the archive whole as the nightly run checks its copy while it extracts the
// backup entry into a new file in the server's backup folder (and the documents into
// the documents folder when asked), has the server restore it into the new database
// (created only; the live database's name and a name already taken are refused before
// anything is done), checks the new database is online and prints its tables and rows
// beside the live database's, and how to put it to use. Raises ERestoreFailure with what
// failed and what was left behind: the extracted backup file always goes, and so do a
// half-restored database and the documents written, on any failure.
void RestoreArchive(const RestorePlace& place, const RestoreCommand& command);

}  // namespace orv
