#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

// Whether pgrep, a reader of the process list independent of ours, finds a cron daemon.
bool PgrepFindsCron() {
  int code = -1;
  EXPECT_TRUE(Env::Default()->RunProcess({"pgrep", "-x", "cron|crond"}, &code));
  return code == 0;
}

TEST(CronServiceTest, AnswersAsTheProcessListDoes) {
  Env* env = Env::Default();
  EXPECT_EQ(env->IsSchedulerRunning(), PgrepFindsCron());

  // A stand-in daemon: a program named "crond" that waits.
  TempFolder dir;
  std::string daemon = dir / "crond";
  int code = -1;
  ASSERT_TRUE(env->RunProcess({"cp", "/bin/sleep", daemon}, &code));
  ASSERT_EQ(code, 0);
  std::string pid_file = dir / "pid";
  ASSERT_TRUE(env->RunProcess(
      {"sh", "-c", "'" + daemon + "' 60 >/dev/null 2>&1 & echo $! > '" + pid_file + "'"}, &code));
  std::string pid = FileContents(pid_file);
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  EXPECT_TRUE(PgrepFindsCron());
  EXPECT_TRUE(env->IsSchedulerRunning());
  env->RunProcess({"kill", pid}, &code);
}

}  // namespace
}  // namespace orv
