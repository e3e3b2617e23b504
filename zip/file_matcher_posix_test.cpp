// The file search's rules that hold where paths are POSIX paths: stored names of paths
// that begin with "/", names that begin with "." hidden, names that differ only in letter
// case, links, special files and trees deeper than the path limit. Linux only.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/test_env.h"
#include "zip/file_matcher.h"
#include "zip/zip_test_fixtures.h"

namespace orv {
namespace {

TEST(FileMatcherTest, StoredNames) {
  struct Case {
    const char* match;
    TZipStoreOptions options;
    const char* stored;
  } cases[] = {
      {"ORVBackup.fbk", soRecurse, "ORVBackup.fbk"},
      {"Sub/ORVBackup.fbk", soRecurse, "Sub/ORVBackup.fbk"},
      {"/data/DOCMAN/Letters/a.pdf", soRecurse, "data/DOCMAN/Letters/a.pdf"},
      {"/data/DOCMAN/Letters/", soRecurse, "data/DOCMAN/Letters/"},
      {"//data/x", soRecurse, "data/x"},
      {"../../up/a.txt", soRecurse, "../../up/a.txt"},
      {"../../up/a.txt", soRemoveDots, "up/a.txt"},
      {"/data/DOCMAN/a.pdf", soStripPath, "a.pdf"},
      {"/data/DOCMAN/Letters/", soStripPath, "Letters/"},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredNameOf(c.match, c.options), c.stored) << c.match;
}

class FindMatchesPosixTest : public FindMatchesFixture {};

// A name that begins with "." is hidden where POSIX names files, so a search without the
// hidden bit leaves it out.
TEST_F(FindMatchesPosixTest, OwnMatchesFirstThenSubfoldersDepthFirstInUpperCaseOrder) {
  dir.Write("DOCMAN/b.doc", "b");
  dir.Write("DOCMAN/Letters/a.pdf", "a");
  dir.Write("DOCMAN/Letters/Deep/z.txt", "z");
  dir.Write("DOCMAN/.hidden", "h");
  dir.Write("DOCMAN/about.txt", "x");
  std::filesystem::create_directories(dir / "DOCMAN/Empty");
  std::string root = dir / "DOCMAN/";
  EXPECT_EQ(Find(root + "*.*", 63, true),
            (std::vector<std::string>{root + ".hidden", root + "about.txt", root + "b.doc",
                                      root + "Empty/", root + "Letters/", root + "Letters/a.pdf",
                                      root + "Letters/Deep/", root + "Letters/Deep/z.txt"}));
  // Without the hidden and folder bits those entries are not listed, but subfolders are
  // still searched.
  EXPECT_EQ(Find(root + "*.*", 0x21, true),
            (std::vector<std::string>{root + "about.txt", root + "b.doc", root + "Letters/a.pdf",
                                      root + "Letters/Deep/z.txt"}));
  EXPECT_EQ(Find(root + "*.*", 63, false),
            (std::vector<std::string>{root + ".hidden", root + "about.txt", root + "b.doc",
                                      root + "Empty/", root + "Letters/"}));
}

TEST_F(FindMatchesPosixTest, LinksToFoldersAreEntriesButNeverSearched) {
  dir.Write("tree/a.txt", "a");
  dir.Write("tree/A.TXT", "A");  // differs only in case: both are files of their own
  std::filesystem::create_directory_symlink(dir / "tree", dir / "tree/loop");
  std::string root = dir / "tree/";
  EXPECT_EQ(Find(root + "*", 63, true),
            (std::vector<std::string>{root + "A.TXT", root + "a.txt", root + "loop/"}));
}

// Makes a special file with the system's own tools: "pipe", "socket", "char" or "block".
void MakeSpecial(Env& env, const std::string& kind, const std::string& path) {
  std::string command = kind == "pipe"     ? "mkfifo '" + path + "'"
                        : kind == "socket" ? "python3 -c 'import socket,sys; "
                                             "socket.socket(socket.AF_UNIX).bind(sys.argv[1])' '" +
                                                 path + "'"
                        : kind == "char" ? "mknod '" + path + "' c 1 3"
                                         : "mknod '" + path + "' b 7 0";
  int code = -1;
  ASSERT_TRUE(env.RunProcess({"sh", "-c", "cd / && " + command}, &code)) << command;
  ASSERT_EQ(code, 0) << command;
}

TEST_F(FindMatchesPosixTest, WhatCannotBeArchivedIsLeftOutWithItsReason) {
  dir.Write("outside.txt", "not below the documents");
  dir.Write("DOCMAN/a.txt", "a");
  dir.Write("DOCMAN/bad.txt", "cannot be examined");
  dir.Write("DOCMAN/sub/b.txt", "b");
  dir.Write("DOCMAN/Locked/hidden-by-the-fault.txt", "l");
  std::string root = dir / "DOCMAN/";
  MakeSpecial(env, "pipe", root + "fifo");
  MakeSpecial(env, "socket", root + "sock");
  MakeSpecial(env, "char", root + "null");
  MakeSpecial(env, "block", root + "sub/loop");
  namespace fs = std::filesystem;
  fs::create_symlink("a.txt", root + "in-link.txt");
  fs::create_symlink("sub/../sub/b.txt", root + "sub-link.txt");
  fs::create_symlink("/etc/hostname", root + "etc-link");
  fs::create_symlink("../outside.txt", root + "up-link");
  fs::create_symlink("missing", root + "dangling");
  fs::create_symlink("fifo", root + "pipe-link");
  fs::create_symlink("..", root + "sub/root-link");
  env.failing_listings = {root + "Locked"};
  env.failing_entries = {root + "bad.txt"};
  std::string shown = dir / "DOCMAN";
  std::vector<FoundEntry> found;
  std::vector<LeftOutEntry> left;
  FindMatches(dir.path(), root + "*.*", 63, true, &found, &left);

  std::vector<std::string> matches, relatives;
  for (const FoundEntry& entry : found) {
    matches.push_back(entry.match);
    relatives.push_back(entry.relative);
    EXPECT_EQ(entry.folder, fs::canonical(root).string()) << entry.match;
  }
  EXPECT_EQ(matches, (std::vector<std::string>{
                         root + "a.txt", root + "in-link.txt", root + "Locked/", root + "sub/",
                         root + "sub-link.txt", root + "sub/b.txt", root + "sub/root-link/"}));
  EXPECT_EQ(relatives, (std::vector<std::string>{"a.txt", "a.txt", "Locked", "sub", "sub/b.txt",
                                                 "sub/b.txt", ""}));
  std::vector<std::string> reasons;
  for (const LeftOutEntry& entry : left) reasons.push_back(entry.match + ": " + entry.reason);
  EXPECT_EQ(reasons,
            (std::vector<std::string>{
                root + "bad.txt: its details cannot be read: Input/output error",
                root + "dangling: a link whose target cannot be found: No such file or directory",
                root + "etc-link: a link that points outside " + shown,
                root + "fifo: not a regular file (named pipe)",
                root + "null: not a regular file (character device)",
                root + "pipe-link: not a regular file (named pipe)",
                root + "sock: not a regular file (socket)",
                root + "up-link: a link that points outside " + shown,
                root + "Locked/: the folder cannot be listed: Permission denied",
                root + "sub/loop: not a regular file (block device)"}));
}

// Folders far deeper than the system's path limit are searched all the same.
TEST_F(FindMatchesPosixTest, DepthBeyondThePathLimitDoesNotMatter) {
  const std::string name(200, 'd');
  int code = -1;
  ASSERT_NO_FATAL_FAILURE(MakeTreeDeeperThanThePathLimit(env, dir.path(), name, "deep"));
  std::vector<std::string> matches = Find(dir.path() + "/*.txt", 63, true);
  std::string expected = dir.path() + "/";
  for (int i = 0; i < 22; ++i) expected += name + "/";
  expected += "deep.txt";
  ASSERT_GT(expected.size(), 4096u);
  EXPECT_EQ(matches, std::vector<std::string>{expected});
  EXPECT_TRUE(left_out.empty()) << left_out.front();
  // The tree is deeper than the system's path limit: the shell removes it, one level at a
  // time.
  EXPECT_TRUE(env.RunProcess({"rm", "-rf", dir / name}, &code));
}

}  // namespace
}  // namespace orv
