#include "platform/trusted_path.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

int64_t UserId(const char* name) {
  const struct passwd* entry = ::getpwnam(name);
  return entry ? entry->pw_uid : -1;
}

void Own(const std::string& path, int64_t uid) {
  ASSERT_EQ(::lchown(path.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(-1)), 0) << path;
}

void Mode(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

std::string Folder(const TempFolder& dir, const std::string& name, mode_t mode) {
  const std::string path = dir / name;
  std::filesystem::create_directories(path);
  Mode(path, mode);
  return path;
}

// Each case lays out files below a fresh root-owned folder and names the path to check;
// the place expected is given with the folder's path as "@".
TEST(TrustedPathTest, OnlyWhatRootAloneCanChangeIsTrusted) {
  ASSERT_NE(UserId("nobody"), -1);
  struct Case {
    const char* name;
    std::function<std::string(const TempFolder&)> lay_out;  // gives the path to check
    std::string expected;
  };
  const Case cases[] = {
      {"root's file in root's folder", [](const TempFolder& dir) { return dir.Write("a", "x"); },
       ""},
      {"file its group may write",
       [](const TempFolder& dir) {
         std::string file = dir.Write("a", "x");
         Mode(file, 0664);
         return file;
       },
       "@/a (root, 0664)"},
      {"file others may write",
       [](const TempFolder& dir) {
         std::string file = dir.Write("a", "x");
         Mode(file, 0646);
         return file;
       },
       "@/a (root, 0646)"},
      {"file of another account",
       [](const TempFolder& dir) {
         std::string file = dir.Write("a", "x");
         Mode(file, 0644);
         Own(file, UserId("nobody"));
         return file;
       },
       "@/a (nobody, 0644)"},
      {"owner without an account",
       [](const TempFolder& dir) {
         std::string file = dir.Write("a", "x");
         Mode(file, 0600);
         Own(file, 54321);
         return file;
       },
       "@/a (54321, 0600)"},
      {"folder its group may write",
       [](const TempFolder& dir) { return Folder(dir, "lib", 0775) + "/a"; }, "@/lib (root, 0775)"},
      {"sticky folder everyone may write",
       [](const TempFolder& dir) {
         Folder(dir, "lib", 01777);
         return dir.Write("lib/a", "x");
       },
       "@/lib (root, 1777)"},
      {"link to a file of another account",
       [](const TempFolder& dir) {
         std::string target = dir.Write("real/a", "x");
         Mode(target, 0755);
         Own(target, UserId("nobody"));
         std::filesystem::create_symlink(target, dir / "a");
         return dir / "a";
       },
       "@/real/a (nobody, 0755)"},
      {"link into a folder others may write",
       [](const TempFolder& dir) {
         Folder(dir, "open", 0777);
         std::filesystem::create_symlink("open/a", dir / "a");
         dir.Write("open/a", "x");
         return dir / "a";
       },
       "@/open (root, 0777)"},
      {"nothing there, in root's folder", [](const TempFolder& dir) { return dir / "a"; }, ""},
      {"nothing there, in a folder others may write",
       [](const TempFolder& dir) { return Folder(dir, "open", 0777) + "/a"; },
       "@/open (root, 0777)"},
      {"missing folders below one others may write",
       [](const TempFolder& dir) { return Folder(dir, "open", 0777) + "/x/y/a"; },
       "@/open (root, 0777)"},
      // Whoever may change a folder higher up may swap the whole tree below it.
      {"root's folders below a user's home",
       [](const TempFolder& dir) {
         Own(Folder(dir, "home", 0755), UserId("nobody"));
         Folder(dir, "home/opt", 0755);
         return dir.Write("home/opt/a", "x");
       },
       "@/home (nobody, 0755)"},
      {"root's folders below a sticky folder everyone may write",
       [](const TempFolder& dir) {
         Folder(dir, "tmp", 01777);
         Folder(dir, "tmp/orv3", 0755);
         return dir.Write("tmp/orv3/a", "x");
       },
       "@/tmp (root, 1777)"},
      {"link into root's folder below a folder its group may write",
       [](const TempFolder& dir) {
         Folder(dir, "shared", 0775);
         dir.Write("shared/real/a", "x");
         std::filesystem::create_symlink(dir / "shared/real/a", dir / "a");
         return dir / "a";
       },
       "@/shared (root, 0775)"},
      {"nothing there, below a user's home",
       [](const TempFolder& dir) {
         Own(Folder(dir, "home", 0755), UserId("nobody"));
         return Folder(dir, "home/opt", 0755) + "/a";
       },
       "@/home (nobody, 0755)"},
      {"control characters in the place's name",
       [](const TempFolder& dir) { return Folder(dir, "line\nbreak", 0777) + "/a"; },
       "@/line\\x0Abreak (root, 0777)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string path = c.lay_out(dir);
    std::string expected = c.expected;
    if (!expected.empty()) expected.replace(0, 1, dir.path());
    EXPECT_EQ(UnsafePlaceOf(path), expected);
    EXPECT_EQ(FirstUnsafePlace({dir / "safe", path}), expected);
  }
}

TEST(TrustedPathTest, BareLibraryNamesAreLookedUpWhereTheLoaderLooksFirst) {
  TestEnv env;
  env.executable_path = "/opt/orv3/ORV_RoveRurare_Console";
  struct Case {
    std::string name;
    std::string search;  // LD_LIBRARY_PATH
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"/usr/lib/libx.so", "/elsewhere", {"/usr/lib/libx.so"}},
      {"lib/libx.so", "", {"lib/libx.so"}},
      {"libx.so", "", {}},
      {"libx.so",
       "/a:/b/;$ORIGIN/lib:${ORIGIN}:",
       {"/a/libx.so", "/b/libx.so", "/opt/orv3/lib/libx.so", "/opt/orv3/libx.so", "./libx.so"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " with " + c.search);
    env.env_vars["LD_LIBRARY_PATH"] = c.search;
    EXPECT_EQ(LibraryFilesOf(c.name), c.files);
  }
}

}  // namespace
}  // namespace orv
