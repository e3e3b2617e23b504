// Leftovers of a run that was killed on its way (SIGKILL, a power cut): the staging
// buffer's swap files, which can be as large as the database, a new log file that never
// took the log's name, a partial copy in the destination folder and the test restore's
// temporary database. The next run removes them.
#pragma once

#include <string>

#include "console/run_state.h"

namespace orv {

// True for a name that CreateTempFile gives with the prefix: prefix, six letters or
// digits, ".tmp".
bool IsTempFileName(const std::string& name, const std::string& prefix);

// Removes from the system's temporary folder the swap files ("VMS??????.tmp"), from the
// current directory a swap file caught on its way to becoming the working archive
// (".VMS??????.tmp") and a new log file (kLogTempPrefix + "??????.tmp"), from
// DestinationFolder the partial copies (PartialCopyPrefix + "??????.tmp") and from
// BackupFolder the test restore's databases (TestRestoreDatabasePrefix + "??????.tmp")
// that runs of this program left. Only regular files are removed, and in every folder but
// BackupFolder (where the server makes them) only those owned by the user the run acts
// as; entries are looked at without following links, so a link of such a name, and a
// file of another account, stay as they are. A file that some process still has open (the
// swap file of a run from another program folder) is no leftover and stays. Each
// removal, and each that fails, gets a log line. Never stops the run.
void RemoveLeftovers(RunState& state);

}  // namespace orv
