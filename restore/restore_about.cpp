#include "restore/restore_about.h"

#include "console/archive_names.h"
#include "console/run_state.h"
#include "settings/backup_settings.h"

namespace orv {

ProgramAbout RestoreProgramAbout(const std::string& version) {
  return ProgramAbout{
      kRestoreProgramName, version,
      "Restores the ORV3 business application's Firebird database from an archive\n"
      "that the nightly backup left in its destination folder, into a new database:\n"
      "the live database is never touched. It reads " +
          std::string(kSettingsFileName) +
          " beside the\n"
          "program for the destination, the database connection and the password file of\n"
          "encrypted archives, and runs as the nightly run does (as root), never at the\n"
          "same time as it.\n\n"
          "Commands:\n" +
          HelpListEntry("list [--verify]",
                        "every archive of the destination, newest first: its\n"
                        "name, when its backup was taken, its size and whether\n"
                        "it is encrypted; --verify reads each one back whole") +
          HelpListEntry("restore ARCHIVE NEW_DATABASE [--documents FOLDER]",
                        "checks ARCHIVE (a name that list gives, or a path),\n"
                        "has the server restore its " +
                            std::string(BackupFileName) +
                            " into the new\n"
                            "database NEW_DATABASE (a path on the server's machine\n"
                            "where nothing stands yet), checks it is online and\n"
                            "compares its tables and rows with the live database's;\n"
                            "with --documents, also writes the archived documents\n"
                            "into FOLDER, which must not exist yet or be empty") +
          "\nProgress is shown on a terminal only. Exit code 0: done; 1: failed, with one\n"
          "\"error: ...\" line that says what failed and what was left behind; 2: the\n"
          "command line was not understood.\n",
      "list [--verify] | restore ARCHIVE NEW_DATABASE [--documents FOLDER] | --help | --version"};
}

}  // namespace orv
