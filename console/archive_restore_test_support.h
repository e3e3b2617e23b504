// Test support for whole runs: the backup inside a written archive restored with the
// server's own tool, as an administrator would restore it.
#pragma once

#include <string>
#include <vector>

namespace orv {

struct RestoredBackup {
  // Empty when the backup was extracted and restored; otherwise what went wrong.
  std::string problem;
  // The sample database's rows as the restored database holds them.
  std::vector<std::string> producers;  // PK_PRODUCERS in order
  std::vector<std::string> subjects;   // SUBJECT of BUCKSLIPS, in key order
};

// Extracts "ORVBackup.fbk" from the archive with unzip (with 7z and the password when one
// is given: unzip reads no AES), restores it with "gbak -c" into a new database on the
// local server, reads the sample tables and drops the database.
RestoredBackup RestoreBackupFromArchive(const std::string& archive,
                                        const std::string& password = std::string());

}  // namespace orv
