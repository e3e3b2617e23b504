#include "restore/restore_command.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

std::optional<RestoreCommand> Read(const std::vector<std::string>& arguments,
                                   std::string* problem) {
  return ReadRestoreCommand(arguments, problem);
}

TEST(RestoreCommandTest, ReadsTheTwoCommandsAndRefusesAnythingElse) {
  std::string problem;
  auto list = Read({"list", "--verify"}, &problem);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->action, RestoreAction::kList);
  EXPECT_TRUE(list->verify);
  auto restore = Read({"restore", "--documents", "docs", "ORV3BAK1.ZIP", "/srv/new.fdb"}, &problem);
  ASSERT_TRUE(restore);
  EXPECT_EQ(restore->action, RestoreAction::kRestore);
  EXPECT_EQ(restore->archive, "ORV3BAK1.ZIP");
  EXPECT_EQ(restore->new_database, "/srv/new.fdb");
  EXPECT_EQ(restore->documents, "docs");

  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } refused[] = {
      {{}, "no command given"},
      {{"show"}, "unknown command show"},
      {{"list", "ORV3BAK1.ZIP"}, "list takes no archive or database"},
      {{"list", "--verify", "--verify"}, "unknown option --verify"},
      {{"list", "--documents", "x"}, "unknown option --documents"},
      {{"restore", "ORV3BAK1.ZIP"}, "restore takes an archive and a new database"},
      {{"restore", "a", "b", "c"}, "restore takes an archive and a new database"},
      {{"restore", "a", "b", "--documents"}, "--documents needs a folder"},
      {{"restore", "a", "b", "--verify"}, "unknown option --verify"},
  };
  for (const auto& c : refused) {
    problem.clear();
    EXPECT_FALSE(Read(c.arguments, &problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
}  // namespace orv
