// Stored names in the system's own path syntax: folders joined by "/" in the archive,
// and, where paths have drive letters, the drive or the UNC server and share left out.
// Runs in both builds.
#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "zip/file_matcher.h"

namespace orv {
namespace {

// The path with every "\" turned into this system's separator.
std::string Native(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = kPathSeparator;
  }
  return path;
}

TEST(StoredNameTest, FoldersAreJoinedBySlashesAndDrivesLeftOut) {
  struct Case {
    std::string match;  // written with "\"
    std::string stored;
    bool drive_letters_only = false;
  } cases[] = {
      {"ORVBackup.fbk", "ORVBackup.fbk"},
      {"Sub\\ORVBackup.fbk", "Sub/ORVBackup.fbk"},
      {"Data\\DOCMAN\\Letters\\", "Data/DOCMAN/Letters/"},
      {"..\\..\\Sub\\a.pdf", "Sub/a.pdf"},
      {"D:\\Data\\DOCMAN\\Letters\\a.pdf", "Data/DOCMAN/Letters/a.pdf", true},
      {"D:\\Data\\DOCMAN\\Letters\\", "Data/DOCMAN/Letters/", true},
      {"D:a.pdf", "a.pdf", true},
      {"\\\\srv\\share\\DOCMAN\\a.pdf", "DOCMAN/a.pdf", true},
      {"\\\\srv\\share\\a.pdf", "a.pdf", true},
      // A doubled separator makes the whole folder part count as a server and share.
      {"D:\\Data\\\\DOCMAN\\a.pdf", "a.pdf", true},
  };
  for (const Case& c : cases) {
    if (c.drive_letters_only && !kDriveLetters) continue;
    SCOPED_TRACE(c.match);
    EXPECT_EQ(StoredNameOf(Native(c.match), soStripDrive | soRemoveDots), c.stored);
  }
}

}  // namespace
}  // namespace orv
