#include "console/leftovers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "console/test_support.h"
#include "platform/env.h"

namespace orv {
namespace {

TEST(LeftoversTest, TempFileNamesAreThePrefixSixLettersOrDigitsAndTmp) {
  struct Case {
    const char* name;
    bool matches;
  } cases[] = {
      {"VMSa1B2c3.tmp", true},   {"VMSa1B2c.tmp", false},   {"VMSa1B2c34.tmp", false},
      {"VMSa1-2c3.tmp", false},  {"VMSa1B2c3.TMP", false},  {"vmsa1B2c3.tmp", false},
      {"VMSa1B2c3.tmp~", false}, {"xVMSa1B2c3.tmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTempFileName(c.name, "VMS"), c.matches) << c.name;
}

// What a killed run leaves (a swap file in the temporary folder or on its way to become
// the working archive, a partial copy in the destination) goes with the next run. Files of the same
// names that another account made, links of those names (planted by that account, leading outside)
// and entries of other names stay as they are.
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
  RunState state;
  state.DestinationFolder = destination.path();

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
  ASSERT_EQ(AsNobody("cd " + Quoted(temp.path()) + " && echo mine > VMSn0b0dy.tmp && ln -s " +
                     Quoted(secret) + " VMSl1nk00.tmp && cd " + Quoted(destination.path()) +
                     " && echo mine > .ORV3BAK-copy-n0b0dy.tmp && ln -s " + Quoted(secret) +
                     " .ORV3BAK-copy-l1nk00.tmp && ln -s " + Quoted(outside / "new") +
                     " .ORV3BAK-copy.tmp"),
            0);

  RemoveLeftovers(state);

  EXPECT_EQ(EntryNames(temp.path()), (std::vector<std::string>{"VMSdir123.tmp", "VMSl1nk00.tmp",
                                                               "VMSn0b0dy.tmp", "VMSroot.tmp"}));
  EXPECT_EQ(EntryNames(destination.path()),
            (std::vector<std::string>{".ORV3BAK-copy-l1nk00.tmp", ".ORV3BAK-copy-n0b0dy.tmp",
                                      ".ORV3BAK-copy.tmp", "ORV3BAK1.ZIP"}));
  EXPECT_EQ(EntryNames(cwd.folder().path()), std::vector<std::string>{"VMSq7R8s9.tmp"});
  EXPECT_EQ(FileContents(secret), "keep me");
  EXPECT_EQ(EntryNames(outside.path()), std::vector<std::string>{"secret"});
  EXPECT_EQ(UnstampedLines(state.RunLog.Lines()),
            (std::vector<std::string>{
                "Removed a leftover of an earlier run: " + (temp / "VMSa1B2c3.tmp") + ".",
                "Removed a leftover of an earlier run: " + (cwd / ".VMSq7R8s9.tmp") + ".",
                "Removed a leftover of an earlier run: " +
                    (destination / ".ORV3BAK-copy-Xy12Z9.tmp") + "."}));
}

}  // namespace
}  // namespace orv
