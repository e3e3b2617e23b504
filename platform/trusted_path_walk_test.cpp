// How the trust walk relies on each place it judges, on either system: the entry and the
// folder it stands in (or, where nothing stands, the nearest folder that exists) may get
// nothing new; the folders above only hold what stands on the way.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/test_env.h"
#include "platform/trusted_path.h"

namespace orv {
namespace {

class RecordingEnv : public TestEnv {
 public:
  std::vector<std::pair<std::string, ReliedOn>> asked;

  std::string ChangeableByOthers(const std::string& path, ReliedOn how) override {
    asked.emplace_back(path, how);
    return std::string();
  }
};

// The places from folder up to its volume's root, each as the walk names it.
std::vector<std::string> FoldersUpFrom(std::string folder) {
  std::vector<std::string> folders{folder};
  while (folder.size() > RootOf(folder).size() && folder.size() > 1) {
    folder = HoldingFolder(folder);
    folders.push_back(folder);
  }
  return folders;
}

TEST(TrustedPathWalkTest, OnlyTheEntryAndTheFolderItStandsInMayGetNothingNew) {
  TempFolder dir;
  RecordingEnv env;
  const std::string file = dir.Write(std::string("a") + kPathSeparator + "b.ini", "x");
  const std::string folder = HoldingFolder(file);
  struct Case {
    std::string path;
    std::vector<std::string> strict;  // judged as ReliedOn::kEntry, in the walk's order
    std::string first_above;          // the first folder judged as kFolderAbove
  };
  const std::vector<Case> cases = {
      {file, {file, folder}, HoldingFolder(folder)},
      {JoinPath(folder, "missing.dll"), {folder}, HoldingFolder(folder)},
      {JoinPath(JoinPath(folder, "gone"), "missing.dll"), {folder}, HoldingFolder(folder)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    env.asked.clear();
    EXPECT_EQ(UnsafePlaceOf(c.path), "");
    ASSERT_GT(env.asked.size(), c.strict.size());
    for (size_t i = 0; i < c.strict.size(); ++i) {
      EXPECT_EQ(env.asked[i].first, c.strict[i]);
      EXPECT_EQ(env.asked[i].second, ReliedOn::kEntry);
    }
    const std::vector<std::string> above = FoldersUpFrom(c.first_above);
    ASSERT_EQ(env.asked.size(), c.strict.size() + above.size());
    for (size_t i = 0; i < above.size(); ++i) {
      EXPECT_EQ(env.asked[c.strict.size() + i].first, above[i]);
      EXPECT_EQ(env.asked[c.strict.size() + i].second, ReliedOn::kFolderAbove);
    }
  }
}

}  // namespace
}  // namespace orv
