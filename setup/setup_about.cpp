#include "setup/setup_about.h"

#include "platform/cron_task.h"
#include "platform/path.h"
#include "settings/backup_settings.h"
#include "setup/scheduled_task.h"

namespace orv {

ProgramAbout SetupProgramAbout(const std::string& version) {
  const std::string console = kConsoleProgramName;
  return ProgramAbout{
      kSetupProgramName, version,
      "The setup window of the ORV3 nightly database backup. In it an administrator\n"
      "chooses the destination folder, the naming and retention of the archives, the\n"
      "application user to notify and the daily time; saving writes the settings and\n"
      "has cron start the console program " +
          console +
          ", which lies beside\n"
          "this program, every day at that time. Started without root's rights, the\n"
          "window restarts itself through pkexec. It needs a display; the options below\n"
          "do not.\n\n"
          "Files:\n" +
          HelpListEntry(kSettingsFileName, "the settings, beside the program") +
          HelpListEntry(JoinPath(kCronFolder, CronFileName(kTaskName)),
                        "the daily start of the console program") +
          "\nA run started by cron works in " + kDailyRunFolder +
          ": its log and status file\n"
          "are there (" +
          console + " --help names them).\n",
      ""};
}

}  // namespace orv
