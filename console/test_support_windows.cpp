// The console tests' helpers that differ on Windows: the program folder the run trusts.
#include <gtest/gtest.h>

#include "console/test_support.h"
#include "platform/env.h"
#include "platform/test_administrators_only.h"
#include "settings/backup_settings.h"

namespace orv {

void TrustAsProgramFolder(const TempFolder& program, TestEnv& env) {
  MakeAdministratorsOnly(program.path(), &env);
  env.administrators_only.insert(Env::Default()->FullPath(program / kSettingsFileName));
  if (env.executable_path) {
    env.administrators_only.insert(Env::Default()->FullPath(*env.executable_path));
  }
}

}  // namespace orv
