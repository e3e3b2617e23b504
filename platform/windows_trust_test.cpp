// The trust rules on Windows, run under Wine with real files: who owns and may change
// what the run relies on, and the lists the run gives to what it makes, read back from
// the system. Wine keeps no owner and turns a list into Unix permission bits, which it
// describes again as entries for SYSTEM, the test's account and Everyone; and a list put
// on an existing entry gets what its folder passes on added, protected or not. The checks
// below hold there and on Windows alike: they work in a folder made with the server
// folder's list (which passes nothing on to Everyone) and say where they read what Wine
// gives.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/test_administrators_only.h"
#include "platform/test_env.h"
#include "platform/trusted_path.h"
#include "platform/windows_access.h"
#include "platform/windows_private_files.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

AccessControl ControlOfEntry(const std::string& path) {
  std::wstring wide;
  EXPECT_TRUE(WideFromUtf8(path, &wide));
  AccessControl control;
  HANDLE handle = ::CreateFileW(
      wide.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open " << path;
    return control;
  }
  DWORD error = 0;
  EXPECT_TRUE(ReadAccessControl(handle, &control, &error)) << path;
  ::CloseHandle(handle);
  return control;
}

// Who besides the administrators and the test's own account (which Wine names as every
// file's owner) may do what rights allow with the entry; empty for nobody.
std::string OthersWith(const std::string& path, uint32_t rights) {
  const std::optional<Outsider> outsider =
      OutsiderOf(ControlOfEntry(path), rights, {ProcessUserSid(), ProcessDefaultOwnerSid()});
  return outsider ? (outsider->sid.empty() ? std::string("anyone") : outsider->sid) : std::string();
}

void PutList(const std::string& path, const std::string& sddl) {
  std::wstring wide;
  ASSERT_TRUE(WideFromUtf8(path, &wide));
  HANDLE handle = ::CreateFileW(wide.c_str(), READ_CONTROL | WRITE_DAC,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << path;
  DWORD error = 0;
  EXPECT_TRUE(SetAccessList(handle, sddl, &error)) << WindowsErrorReason(error);
  ::CloseHandle(handle);
}

// A folder below dir whose list passes nothing on to anyone but the administrators'
// accounts, made as the run makes its server's folder.
std::string PrivateFolder(const TempFolder& dir) {
  const std::string folder = dir / "private";
  EXPECT_TRUE(Env::Default()->MakeFolderForServer(folder));
  return folder;
}

// The list of what the run makes: the administrators and the test's account alone.
std::string OwnList() {
  return "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + ProcessUserSid() + ")";
}

// A list that lets Everyone change the file, besides the administrators and the test's
// account (the owner Wine gives it).
std::string OpenToEveryone() {
  return "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + ProcessUserSid() + ")(A;;0x1301bf;;;WD)";
}

TEST(WindowsTrustTest, AFileOfTheRunsOwnAccountIsTrustedUntilAnotherMayChangeIt) {
  TempFolder dir;
  Env* env = Env::Default();
  PrivateFolder(dir);
  const std::string file = dir.Write("private\\ORV_ConsoleBackup.ini", "x");
  FileInfo info;
  ASSERT_TRUE(env->GetFileInfo(file, &info));
  EXPECT_TRUE(info.owner_sid == ProcessUserSid() || info.owner_sid == ProcessDefaultOwnerSid())
      << info.owner_sid;
  EXPECT_EQ(info.access_list.rfind("D:", 0), 0u) << info.access_list;
  EXPECT_TRUE(env->IsOwnEntry(info));
  FileInfo system = info;
  system.owner_sid = kTrustedInstallerSid;
  EXPECT_FALSE(env->IsOwnEntry(system));
  system.owner_sid.clear();
  EXPECT_FALSE(env->IsOwnEntry(system)) << "an owner that could not be read is nobody's";

  // The account the run acts as (SYSTEM at night) may change what it relies on.
  EXPECT_EQ(env->ChangeableByOthers(file, ReliedOn::kEntry), "");
  PutList(file, OpenToEveryone());
  const std::string owner = AccountName(info.owner_sid);
  const std::string wrong = env->ChangeableByOthers(file, ReliedOn::kEntry);
  EXPECT_EQ(wrong, owner + ", may be changed by " + AccountName("S-1-1-0"));
  EXPECT_EQ(UnsafePlaceOf(file), file + " (" + wrong + ")");
  EXPECT_EQ(env->ChangeableByOthers(dir / "none", ReliedOn::kEntry).rfind("unknown, ", 0), 0u);
}

TEST(WindowsTrustTest, AnAdministratorsOnlyPlaceIsReadBackAsTheSystemKeepsIt) {
  TempFolder dir;
  TestEnv env;
  const std::string program = PrivateFolder(dir) + "\\ORV3";
  ASSERT_TRUE(env.MakeFolder(program));
  const std::string exe = dir.Write("private\\ORV3\\ORV_RoveRurare_Console.exe", "x");
  MakeAdministratorsOnly(program, &env);
  MakeAdministratorsOnly(exe, &env);
  const AccessControl control = ControlOfEntry(exe);
  EXPECT_EQ(env.target()->ChangeableByOthers(exe, ReliedOn::kEntry), "");
  if (control.owner != kAdministratorsSid) {
    // Wine keeps no owner: the file is the test's account's, and the list is what Wine
    // makes of the Unix bits that the private list became: nobody else may even read.
    EXPECT_EQ(control.owner, ProcessUserSid());
    EXPECT_EQ(OthersWith(exe, kAnyRights), "");
    EXPECT_EQ(OthersWith(program, kAnyRights), "");
  }
  // The test environment trusts the place and every folder above it, up to the drive's.
  EXPECT_EQ(UnsafePlaceOf(exe), "");
  EXPECT_EQ(UnsafePlaceOf(program + "\\missing\\ORV_ConsoleBackup.ini"), "");
  EXPECT_TRUE(env.administrators_only.count(RootOf(exe))) << RootOf(exe);
}

TEST(WindowsTrustTest, TheWalkNamesTheFirstPlaceOthersMayChangeUpToTheDrivesRoot) {
  TempFolder dir;
  TestEnv env;
  const std::string folder = PrivateFolder(dir);
  ASSERT_TRUE(env.MakeFolder(folder + "\\ORV3"));
  const std::string exe = dir.Write("private\\ORV3\\ORV_RoveRurare_Console.exe", "x");
  // The folders above the test's own are left to the test environment: they are the
  // machine's, whatever it allows there.
  MakeAdministratorsOnly(exe, &env);
  ASSERT_EQ(UnsafePlaceOf(exe), "");
  // Each place in turn is opened to Everyone for real; the walk names it.
  const std::vector<std::string> places = {exe, folder + "\\ORV3", folder};
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    env.administrators_only.erase(place);
    PutList(place, OpenToEveryone());
    const std::string wrong = env.target()->ChangeableByOthers(place, ReliedOn::kEntry);
    ASSERT_FALSE(wrong.empty());
    EXPECT_EQ(UnsafePlaceOf(exe), place + " (" + wrong + ")");
    EXPECT_EQ(FirstUnsafePlace({folder + "\\ORV3\\missing.ini", exe}), place + " (" + wrong + ")");
    PutList(place, OwnList());
    EXPECT_EQ(UnsafePlaceOf(exe), "");
  }
  // Where nothing stands, the nearest folder that exists is the place.
  PutList(folder + "\\ORV3", OpenToEveryone());
  const std::string wrong = env.target()->ChangeableByOthers(folder + "\\ORV3", ReliedOn::kEntry);
  EXPECT_EQ(UnsafePlaceOf(folder + "\\ORV3\\a\\b.dll"), folder + "\\ORV3 (" + wrong + ")");
}

TEST(WindowsTrustTest, ABareLibraryNameIsLookedForBesideTheProgramAndInTheSystemFolder) {
  TestEnv env;
  env.executable_path = "C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe";
  wchar_t system[MAX_PATH + 1];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH + 1);
  ASSERT_GT(length, 0u);
  const std::string system_folder = Utf8FromWide(std::wstring_view(system, length));
  EXPECT_EQ(LibraryFilesOf("fbclient.dll"),
            (std::vector<std::string>{"C:\\Program Files\\ORV3\\fbclient.dll",
                                      system_folder + "\\fbclient.dll"}));
  EXPECT_EQ(LibraryFilesOf("C:\\Firebird\\fbclient.dll"),
            std::vector<std::string>{"C:\\Firebird\\fbclient.dll"});
  EXPECT_EQ(LibraryFilesOf("lib\\fbclient.dll"), std::vector<std::string>{"lib\\fbclient.dll"});
}

TEST(WindowsTrustTest, FilesAreMadePrivateClosedToOthersAndGivenAnothersList) {
  TempFolder dir;
  Env* env = Env::Default();
  PrivateFolder(dir);
  const std::string file = dir.Write("private\\ORV_ConsoleBackup.ini", "x");
  PutList(file, OpenToEveryone());
  ASSERT_EQ(OthersWith(file, kChangeRights), "S-1-1-0");
  ASSERT_TRUE(env->MakeFilePrivate(file));
  EXPECT_EQ(OthersWith(file, kAnyRights), "");

  // The backup file: readers keep reading, nobody else may write.
  const std::string backup = dir.Write("private\\ORVBackup.fbk", "x");
  PutList(backup, OpenToEveryone());
  ASSERT_TRUE(env->CloseFileToOthers(backup));
  EXPECT_EQ(OthersWith(backup, kChangeRights), "");
  EXPECT_EQ(OthersWith(backup, kAnyRights), "S-1-1-0") << "Everyone still reads";
  std::string reason;
  EXPECT_FALSE(env->CloseFileToOthers(dir.path(), &reason));
  EXPECT_EQ(reason, NotRegularFileReason(FileKind::kFolder));
  EXPECT_FALSE(env->CloseFileToOthers(dir / "none", &reason));
  EXPECT_FALSE(reason.empty());

  // A stand-in gets the list of the file it stands in for.
  const std::string swap = dir.Write("private\\VMSabcdef.tmp", "x");
  PutList(swap, OpenToEveryone());
  FileInfo model;
  ASSERT_TRUE(env->GetFileInfo(file, &model));
  ASSERT_TRUE(env->GivePermissionsOf(model, swap));
  EXPECT_EQ(OthersWith(swap, kAnyRights), "");
  PutList(swap, OpenToEveryone());
  model.access_list.clear();
  ASSERT_TRUE(env->GivePermissionsOf(model, swap)) << "a list not read: the private one";
  EXPECT_EQ(OthersWith(swap, kAnyRights), "");
  EXPECT_FALSE(env->GivePermissionsOf(model, dir.path(), &reason));
  EXPECT_EQ(reason, NotRegularFileReason(FileKind::kFolder));
}

TEST(WindowsTrustTest, TheServersFolderIsMadeNewForTheAdministratorsAndTheServer) {
  TempFolder dir;
  Env* env = Env::Default();
  const std::string folder = dir / "backup";
  ASSERT_TRUE(env->MakeFolderForServer(folder));
  EXPECT_TRUE(env->DirectoryExists(folder));
  // No database server is installed here: SYSTEM, the account it runs as by default, and
  // the administrators alone.
  EXPECT_EQ(OthersWith(folder, kAnyRights), "");
  std::string reason;
  EXPECT_FALSE(env->MakeFolderForServer(folder, &reason)) << "made only where nothing stands";
  EXPECT_FALSE(reason.empty());
}

// Everything the run makes once its new files are private: checked in a child process,
// since the setting lasts for the rest of the process.
TEST(WindowsTrustDeathTest, WhatTheRunMakesAfterMakeNewFilesPrivateIsTheAdministratorsAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder dir;
  auto make_everything = [&dir] {
    Env* env = Env::Default();
    env->MakeNewFilesPrivate();
    std::vector<std::string> made;
    made.push_back(dir / "ORV3BAK.ZIP");
    env->OpenFile(made.back(), OpenMode::kCreate);
    made.push_back(dir / "ORV_Backup.log");
    env->OpenFile(made.back(), OpenMode::kCreateNew);
    made.push_back(dir / "sub");
    env->MakeFolder(made.back());
    made.push_back(dir / "ORV_ConsoleBackup.ini");
    env->WriteFileAtomic(made.back(), "x");
    std::string temp;
    auto swap = env->CreateTempFile(dir.path(), "VMS", &temp);
    made.push_back(temp);
    auto copy = env->CopyToTempFile(made[3], dir.path(), "ORV", &temp);
    made.push_back(temp);
    std::string problems;
    for (const std::string& path : made) {
      const std::string others = env->FileExists(path) || env->DirectoryExists(path)
                                     ? OthersWith(path, kAnyRights)
                                     : std::string("not made");
      if (!others.empty()) problems += path + ": " + others + "\n";
    }
    std::fprintf(stderr, "%s", problems.c_str());
    std::exit(problems.empty() ? 0 : 1);
  };
  EXPECT_EXIT(make_everything(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orv
