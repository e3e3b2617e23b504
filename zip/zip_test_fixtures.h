// The fixtures and helpers of the zip writer's tests, shared by the cases both builds run
// (*_test.cpp) and the Linux-only ones (*_posix_test.cpp): the staging buffer's patterns
// and chunked reads and writes, a test folder as the current directory for the archive,
// the console's archive folder for the zipper, the file search's fixture, and a tree
// deeper than the path limit. Each file derives its own fixture from these, since one
// test program may hold both.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/file_matcher.h"
#include "zip/virtual_memory_stream.h"
#include "zip/zipper.h"

namespace orv {

inline constexpr int64_t kMiB = 1024 * 1024;
inline constexpr int64_t kPage = TVirtualMemoryStream::kPageSize;

// Bytes that differ from page to page and within each page, so that a page read back
// from the wrong place shows.
inline std::string Pattern(int64_t size, uint32_t seed = 1) {
  return RandomBytes(static_cast<size_t>(size), seed);
}

// Writes bytes in chunks of the given size.
inline void WriteInChunks(TVirtualMemoryStream& stream, const std::string& bytes, size_t chunk) {
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    size_t n = std::min(chunk, bytes.size() - at);
    ASSERT_EQ(stream.Write(bytes.data() + at, n), n);
  }
}

inline std::string ReadInChunks(TVirtualMemoryStream& stream, size_t chunk) {
  std::string bytes;
  std::string buffer(chunk, '\0');
  while (size_t n = stream.Read(buffer.data(), chunk)) bytes.append(buffer.data(), n);
  return bytes;
}

// The names of the files in a folder.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<FileInfo> entries;
  EXPECT_TRUE(Env::Default()->ListDirectory(folder, &entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// A test folder as the current directory, where archives are opened and made.
class ZipArchiveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd = env.CurrentDirectory();
    ASSERT_TRUE(env.ChangeCurrentFolder(dir.path()));
  }
  void TearDown() override { env.ChangeCurrentFolder(saved_cwd); }

  // Writes an archive of the given files (relative to the test folder) with a zipper.
  void MakeArchive(const std::string& name, const std::string& masks) {
    TZipper zipper;
    zipper.SetFileName(name);
    zipper.AddMatchingFiles(masks, kAllAttributes);
    zipper.WriteArchive();
  }

  TestEnv env;
  TempFolder dir;
  std::string saved_cwd;
};

// Runs action and expects it to raise the error E with the given code and message.
template <typename E>
void ExpectArchiveError(const std::function<void()>& action, int code, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const E& error) {
    EXPECT_EQ(error.Code(), code);
    EXPECT_EQ(error.Message(), message);
  }
}

// Text that deflates well.
inline std::string Text(size_t size) {
  std::string text;
  while (text.size() < size) text += "The quick brown fox jumps over the lazy dog. 0123456789\r\n";
  return text.substr(0, size);
}

// An archive folder as the console uses it: the program's folder holds the sources,
// the archive is made in another current directory.
class ZipperFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    program = dir / "prog";
    work = dir / "work";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(work);
    saved_cwd = env.CurrentDirectory();
    ASSERT_TRUE(env.ChangeCurrentFolder(work));
    archive = JoinPath(work, "ORV3BAK.ZIP");
  }
  void TearDown() override { env.ChangeCurrentFolder(saved_cwd); }

  // A zipper set up as the compression stage sets it up.
  void Open(TZipper& zipper) {
    zipper.SetAutoSave(false);
    zipper.SetFileName("ORV3BAK.ZIP");
    zipper.SetBaseDirectory(program + kPathSeparator);
    zipper.SetStoreOptions(soRecurse);
  }

  TestEnv env;
  TempFolder dir;
  std::string program, work, archive, saved_cwd;
};

// The file search below a test folder.
class FindMatchesFixture : public ::testing::Test {
 protected:
  // The matches' names; what was left out goes to left_out as "match: reason".
  std::vector<std::string> Find(const std::string& mask, uint32_t attributes, bool recurse) {
    std::vector<FoundEntry> found;
    std::vector<LeftOutEntry> left;
    FindMatches(dir.path(), mask, attributes, recurse, &found, &left);
    std::vector<std::string> matches;
    for (const FoundEntry& entry : found) matches.push_back(entry.match);
    left_out.clear();
    for (const LeftOutEntry& entry : left) left_out.push_back(entry.match + ": " + entry.reason);
    return matches;
  }
  std::vector<std::string> left_out;
  TestEnv env;
  TempFolder dir;
};

// Makes 22 nested folders named level below folder, one at a time relative to the last
// (as no full path reaches the bottom), and in the deepest a file "deep.txt" that holds
// contents. Linux only: Python makes the tree.
inline void MakeTreeDeeperThanThePathLimit(Env& env, const std::string& folder,
                                           const std::string& level, const std::string& contents) {
  int code = -1;
  ASSERT_TRUE(env.RunProcess({"python3", "-c",
                              "import os, sys\n"
                              "os.chdir(sys.argv[1])\n"
                              "for _ in range(22):\n"
                              "    os.mkdir(sys.argv[2])\n"
                              "    os.chdir(sys.argv[2])\n"
                              "open('deep.txt', 'w').write(sys.argv[3])\n",
                              folder, level, contents},
                             &code));
  ASSERT_EQ(code, 0);
}

}  // namespace orv
