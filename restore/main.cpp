// orv3-restore: the administrator's restore. "list" shows the archives of the nightly
// run's destination, "restore" makes a new database (and, when asked, a documents folder)
// from one of them. "--help" and "--version" answer before any file is read or lock
// taken; a command line that is not understood is refused with exit code 2.
#include <string>

#include "platform/env.h"
#include "platform/program_arguments.h"
#include "platform/text.h"
#include "restore/list_archives.h"
#include "restore/restore_about.h"
#include "restore/restore_archive.h"
#include "restore/restore_command.h"
#include "restore/restore_failure.h"
#include "restore/restore_place.h"

int main(int argc, char** argv) {
  orv::Env* env = orv::Env::Current();
  const orv::ProgramAbout about = orv::RestoreProgramAbout(ORV_VERSION);
  if (argc == 2) {
    const std::string argument = argv[1];
    if (argument == "--help" || argument == "--version") {
      return *orv::AnswerProgramArguments(argc, argv, about);
    }
  }
  std::string problem;
  const std::optional<orv::RestoreCommand> command =
      orv::ReadRestoreCommand(env->ProgramArguments(argc, argv), &problem);
  if (!command) {
    env->WriteConsoleError(about.name + ": " + problem +
                           "\nusage: " + orv::ProgramUsageLine(about));
    return orv::kUsageExitCode;
  }
  // Whatever the program makes holds the whole database: its owner's alone.
  env->MakeNewFilesPrivate();
  // An interrupted restore removes what it made before it ends.
  env->CatchStopSignals();
  try {
    const orv::RestorePlace place = orv::TakeRestorePlace();
    if (command->action == orv::RestoreAction::kList) {
      orv::ListArchives(place, command->verify);
    } else {
      orv::RestoreArchive(place, *command);
    }
  } catch (const orv::ERestoreFailure& failure) {
    env->WriteConsoleError("error: " + orv::OnOneLine(failure.Message()) + "\n");
    return 1;
  } catch (const std::exception& error) {
    env->WriteConsoleError("error: " + orv::OnOneLine(error.what()) + "\n");
    return 1;
  }
  return 0;
}
