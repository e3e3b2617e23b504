// The clean-up of leftovers among files and links of other accounts, planted for real.
// Linux only (the attacker's account).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "console/leftovers.h"
#include "console/test_support_posix.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"

namespace orv {
namespace {

// What a killed run leaves (a swap file in the temporary folder or on its way to become
// the working archive, a log that never took its name, a partial copy in the destination,
// the test restore's database) goes with the next run. Files of the same names that
// another account made, links of those names (planted by that account, leading outside),
// the live swap file of a run from another program folder and entries of other names
// stay as they are.
TEST(LeftoversTest, TheRunsOwnLeftoversGoAndNothingElse) {
  TestEnv env;
  env.SetLocalTime(2024, 3, 5, 14, 5, 9, 42);
  CurrentFolder cwd;
  TempFolder temp;  // a temporary folder everyone may write to, as /tmp
  std::filesystem::permissions(temp.path(), std::filesystem::perms(01777));
  AttackerFolder destination;
  OpenTempFolder outside;
  const std::string secret = outside.Write("secret", "keep me");
  env.temp_folder = temp.path();
  TempFolder backups;
  RunState state;
  state.Plan.destination = destination.path();
  state.BackupFolder = backups.path() + "/";

  auto root_file = [](const std::string& path) {
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(path, std::string(4096, 's')));
  };
  root_file(temp / "VMSa1B2c3.tmp");
  root_file(temp / "VMSroot.tmp");
  std::filesystem::create_directory(temp / "VMSdir123.tmp");
  root_file(cwd / ".VMSq7R8s9.tmp");
  root_file(cwd / "VMSq7R8s9.tmp");
  root_file(destination / ".ORV3BAK-copy-Xy12Z9.tmp");
  root_file(destination / "ORV3BAK1.ZIP");
  root_file(cwd / "ORV_Backup.log.Ab12Cd.tmp");
  // The swap file of a run that is still going, from another program folder.
  std::string live_path;
  std::unique_ptr<File> live = Env::Default()->CreateTempFile(temp.path(), "VMS", &live_path);
  ASSERT_TRUE(live);
  // The server's account made the test restore's databases; a link of that name leads
  // to the live database.
  const std::string live_database = outside.Write("live.fdb", "the live database");
  root_file(backups / "ORVBackup-test-restore-Zz9Yy8.tmp");
  ASSERT_EQ(::chown((backups / "ORVBackup-test-restore-Zz9Yy8.tmp").c_str(), 65534, 65534), 0);
  std::filesystem::create_symlink(live_database, backups / "ORVBackup-test-restore-l1nk00.tmp");
  ASSERT_EQ(AsNobody("cd " + Quoted(temp.path()) + " && echo mine > VMSn0b0dy.tmp && ln -s " +
                     Quoted(secret) + " VMSl1nk00.tmp && cd " + Quoted(destination.path()) +
                     " && echo mine > .ORV3BAK-copy-n0b0dy.tmp && ln -s " + Quoted(secret) +
                     " .ORV3BAK-copy-l1nk00.tmp && ln -s " + Quoted(outside / "new") +
                     " .ORV3BAK-copy.tmp"),
            0);

  RemoveLeftovers(state);

  std::vector<std::string> in_temp = {"VMSdir123.tmp", "VMSl1nk00.tmp", "VMSn0b0dy.tmp",
                                      "VMSroot.tmp", FileNameOf(live_path)};
  std::sort(in_temp.begin(), in_temp.end(), [](const std::string& a, const std::string& b) {
    return UpperAscii(a) < UpperAscii(b);
  });
  EXPECT_EQ(EntryNames(temp.path()), in_temp);
  EXPECT_EQ(EntryNames(backups.path()),
            std::vector<std::string>{"ORVBackup-test-restore-l1nk00.tmp"});
  EXPECT_EQ(FileContents(live_database), "the live database");
  EXPECT_EQ(EntryNames(destination.path()),
            (std::vector<std::string>{".ORV3BAK-copy-l1nk00.tmp", ".ORV3BAK-copy-n0b0dy.tmp",
                                      ".ORV3BAK-copy.tmp", "ORV3BAK1.ZIP"}));
  EXPECT_EQ(EntryNames(cwd.folder().path()), std::vector<std::string>{"VMSq7R8s9.tmp"});
  EXPECT_EQ(FileContents(secret), "keep me");
  EXPECT_EQ(EntryNames(outside.path()), (std::vector<std::string>{"live.fdb", "secret"}));
  EXPECT_EQ(
      UnstampedLines(state.RunLog.Lines()),
      (std::vector<std::string>{
          "Removed a leftover of an earlier run: " + (temp / "VMSa1B2c3.tmp") + ".",
          "Removed a leftover of an earlier run: " + (cwd / ".VMSq7R8s9.tmp") + ".",
          "Removed a leftover of an earlier run: " + (cwd / "ORV_Backup.log.Ab12Cd.tmp") + ".",
          "Removed a leftover of an earlier run: " + (destination / ".ORV3BAK-copy-Xy12Z9.tmp") +
              ".",
          "Removed a leftover of an earlier run: " +
              (backups / "ORVBackup-test-restore-Zz9Yy8.tmp") + "."}));
}

}  // namespace
}  // namespace orv
