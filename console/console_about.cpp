#include "console/console_about.h"

#include "console/run_state.h"
#include "console/run_status.h"
#include "platform/cron_task.h"
#include "settings/backup_settings.h"

namespace orv {

ProgramAbout ConsoleProgramAbout(const std::string& version) {
  const std::string folder = kDailyRunFolder;
  const std::string log = LogFileName;
  const std::string status = StatusFileName;
  const std::string archive = ArchiveName;
  return ProgramAbout{
      kConsoleProgramName, version,
      "The unattended nightly backup of the ORV3 business application's Firebird\n"
      "database. Started without arguments (cron starts it once a day, as root), it\n"
      "has the Firebird server back the database up into " +
          std::string(kBackupFolderName) + "/" + BackupFileName +
          " beside\n"
          "the program, packs that file (and, when asked, the application's document\n"
          "folder) into the zip archive " +
          archive +
          ", copies the archive into the\n"
          "destination folder and checks the copy, removes archives past the retention\n"
          "and leaves a message for the chosen application user. It asks nothing of\n"
          "anyone, ends itself after a short countdown and always exits with code 0: its\n"
          "log and status file say whether the run succeeded.\n\n"
          "Files:\n" +
          HelpListEntry(kSettingsFileName,
                        "the settings, beside the program (the setup window\nwrites them)") +
          HelpListEntry(log, "the run's log, in the current folder") +
          HelpListEntry(status, "the last run's result (key=value lines), in the\ncurrent folder") +
          HelpListEntry(archive, "the working archive, in the current folder") +
          "\nA run started by cron works in " + folder + ": its log is\n" + folder + "/" + log +
          " and its status file\n" + folder + "/" + status + ".\n",
      ""};
}

}  // namespace orv
