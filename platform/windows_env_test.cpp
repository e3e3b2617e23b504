// The Windows implementation of Env, run under Wine by the Windows build with real files
// in the prefix's drive.
#include "platform/windows_env.h"

#include <gtest/gtest.h>
#include <windows.h>
// Not before <windows.h>, which it needs.
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/test_env.h"
#include "platform/text.h"
#include "platform/windows_access.h"
#include "platform/windows_event_log.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

// Converts UTF-8 to UTF-16 so the tests can call the W-suffixed system functions themselves. A
// failed conversion is recorded as a test failure that names the text, but the result is still
// returned, so the test goes on.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  EXPECT_TRUE(WideFromUtf8(text, &wide)) << text;
  return wide;
}

// Keeps only the names, in listing order, so a whole listing can be compared with an expected
// sequence in one assertion.
std::vector<std::string> Names(const std::vector<FileInfo>& entries) {
  std::vector<std::string> names;
  for (const FileInfo& entry : entries) names.push_back(entry.name);
  return names;
}

// "Zürich" and a character beyond the basic plane, in a file name.
const std::string kWideName = "Z\xC3\xBCrich \xF0\x9F\x98\x80.txt";

// Default must be the Windows implementation. A TestEnv takes over Current only while it lives,
// and Current falls back to Default when it leaves the inner scope.
TEST(WindowsEnvTest, TheDefaultEnvironmentIsWindowsOwn) {
  EXPECT_NE(dynamic_cast<WindowsEnv*>(Env::Default()), nullptr);
  EXPECT_EQ(Env::Current(), Env::Default());
  {
    TestEnv test;
    EXPECT_EQ(Env::Current(), &test);
  }
  EXPECT_EQ(Env::Current(), Env::Default());
}

// Takes one file through write, read, replacement, rename over an existing file and removal. Its
// name needs characters beyond ASCII and beyond the basic plane.
TEST(WindowsEnvTest, FilesAreWrittenReadRenamedAndRemovedByTheirUtf8Names) {
  TempFolder dir;
  Env* env = Env::Default();
  const std::string path = dir / kWideName;
  ASSERT_TRUE(env->WriteFileAtomic(path, "first\r\n"));
  // The name reached the disk as UTF-16, as the system's own calls see it.
  EXPECT_NE(::GetFileAttributesW(Wide(path).c_str()), INVALID_FILE_ATTRIBUTES);
  std::string contents;
  ASSERT_TRUE(env->ReadFile(path, &contents));
  EXPECT_EQ(contents, "first\r\n");
  EXPECT_TRUE(env->FileExists(path));
  EXPECT_FALSE(env->DirectoryExists(path));

  // "second" is shorter than "first\r\n", so any bytes left over from the first write would show
  // in the read that follows.
  ASSERT_TRUE(env->WriteFileAtomic(path, "second"));
  ASSERT_TRUE(env->ReadFile(path, &contents));
  EXPECT_EQ(contents, "second");
  EXPECT_EQ(EntryNames(dir.path()), std::vector<std::string>{kWideName})
      << "the atomic write leaves no temporary file";

  const std::string other = dir / "other.txt";
  ASSERT_TRUE(env->WriteFileAtomic(other, "replaced"));
  // Renaming onto a name that already exists replaces that file, so afterwards other holds
  // "second" and not "replaced".
  ASSERT_TRUE(env->RenameFile(path, other));
  EXPECT_FALSE(env->FileExists(path));
  EXPECT_EQ(FileContents(other), "second");

  ASSERT_TRUE(env->RemoveFile(other));
  EXPECT_FALSE(env->FileExists(other));
  std::string reason;
  // Failures report through the optional last argument. Removing a file that is already gone fails
  // and must give a reason, and so must reading it.
  EXPECT_FALSE(env->RemoveFile(other, &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(env->ReadFile(other, &contents, &reason));
  EXPECT_FALSE(reason.empty());
}

// One write fails because the target's parent folder is missing, the other because a plain file
// stands where the parent should be. That file must keep its "x".
TEST(WindowsEnvTest, AnAtomicWriteThatCannotBeMadeLeavesTheOldFileAndSaysWhy) {
  TempFolder dir;
  Env* env = Env::Default();
  std::string reason;
  EXPECT_FALSE(env->WriteFileAtomic(dir / "missing\\x.ini", "x", &reason));
  EXPECT_FALSE(reason.empty());
  const std::string plain = dir.Write("plain", "x");
  EXPECT_FALSE(env->WriteFileAtomic(plain + "\\x.ini", "y", &reason));
  EXPECT_EQ(FileContents(plain), "x");
}

TEST(WindowsEnvTest, AReadOnlyFileIsNeitherDeletedNorReplaced) {
  TempFolder dir;
  Env* env = Env::Default();
  const std::string path = dir.Write("kept.zip", "old");
  // SetFileAttributesW replaces all of the file's attributes with read-only. GetFileInfo must then
  // report that as kAttrReadOnly.
  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  FileInfo info;
  ASSERT_TRUE(env->GetFileInfo(path, &info));
  EXPECT_TRUE(info.attributes & kAttrReadOnly);
  std::string reason;
  EXPECT_FALSE(env->RemoveFile(path, &reason));
  EXPECT_FALSE(reason.empty());
  const std::string newer = dir.Write("new.zip", "new");
  reason.clear();
  EXPECT_FALSE(env->RenameFile(newer, path, &reason));
  EXPECT_FALSE(reason.empty());
  // The source is held open so that its identity can be taken. Even with the matching identity,
  // renaming onto the read-only file must fail.
  auto opened = env->OpenFile(newer, OpenMode::kRead);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(env->RenameFileIfSame(newer, path, opened->Identity(), &reason));
  // All three refused attempts leave both files exactly as they were.
  EXPECT_EQ(FileContents(path), "old");
  EXPECT_EQ(FileContents(newer), "new");
}

TEST(WindowsEnvTest, FoldersAreMadeListedInUpperCasedOrderAndDescribed) {
  TempFolder dir;
  Env* env = Env::Default();
  ASSERT_TRUE(env->MakeFolder(dir / "sub"));
  EXPECT_TRUE(env->DirectoryExists(dir / "sub"));
  EXPECT_FALSE(env->FileExists(dir / "sub"));
  std::string reason;
  EXPECT_FALSE(env->MakeFolder(dir / "sub", &reason));
  EXPECT_FALSE(reason.empty());
  dir.Write("b.txt", "12345");
  dir.Write("A.txt", "");
  dir.Write("c.txt", "x");

  std::vector<FileInfo> entries;
  ASSERT_TRUE(env->ListDirectory(dir.path(), &entries));
  // Upper-cased, the names sort as A.TXT, B.TXT, C.TXT, SUB. Only these four are expected, so the
  // listing holds no entries for the folder itself or its parent.
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"A.txt", "b.txt", "c.txt", "sub"}));
  // Index 1 is b.txt only because the order checked just above holds.
  const FileInfo& b = entries[1];
  EXPECT_EQ(b.kind, FileKind::kRegular);
  EXPECT_EQ(b.size, 5);
  EXPECT_FALSE(b.is_symlink);
  EXPECT_FALSE(b.attributes & kAttrDirectory);
  const int64_t now = std::time(nullptr);
  // b.modified must be within 300 seconds of time(nullptr). A value left in the system's own
  // file-time units would miss this by far.
  EXPECT_LE(std::abs(b.modified - now), 300) << "modified is seconds since the Unix epoch";
  const FileInfo& sub = entries[3];
  EXPECT_EQ(sub.kind, FileKind::kFolder);
  EXPECT_TRUE(sub.attributes & kAttrDirectory);
  // A folder reports size 0, whatever it holds.
  EXPECT_EQ(sub.size, 0);

  // The identity is the open file's.
  auto file = env->OpenFile(dir / "b.txt", OpenMode::kRead);
  ASSERT_TRUE(file);
  // The identity from the listing matches the one an open handle gives for the same file, and two
  // different files differ.
  EXPECT_EQ(file->Identity(), b.identity);
  EXPECT_NE(entries[0].identity, b.identity);

  // A missing folder fails with a reason. entries is reused here, and only the return value and
  // the reason are checked.
  EXPECT_FALSE(env->ListDirectory(dir / "none", &entries, &reason));
  EXPECT_FALSE(reason.empty());
}

TEST(WindowsEnvTest, FolderHandlesReachEntriesBelowThem) {
  TempFolder dir;
  Env* env = Env::Default();
  // Writing below docs\letters also makes both folders, which the folder opens below depend on.
  dir.Write("docs\\letters\\one.txt", "one");
  dir.Write("docs\\two.txt", "two!");
  auto root = env->OpenFolder(dir.path());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Path(), dir.path());
  // OpenFolderAt takes a relative path of several backslash-separated names. The handle's Path is
  // the parent's path joined with it.
  auto letters = env->OpenFolderAt(*root, "docs\\letters");
  ASSERT_TRUE(letters);
  EXPECT_EQ(letters->Path(), dir / "docs\\letters");

  std::vector<FileInfo> entries;
  std::vector<EntryFailure> failures;
  auto docs = env->OpenFolderAt(*root, "docs");
  ASSERT_TRUE(docs);
  // Trouble with single entries goes into failures, apart from the overall result. Here there is
  // none.
  ASSERT_TRUE(env->ListFolder(*docs, &entries, &failures));
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"letters", "two.txt"}));
  EXPECT_TRUE(failures.empty());

  FileInfo info;
  // The info's name is only the last component, "two.txt", not the relative path that was given.
  ASSERT_TRUE(env->GetFileInfoAt(*root, "docs\\two.txt", &info));
  EXPECT_EQ(info.size, 4);
  EXPECT_EQ(info.name, "two.txt");
  auto one = env->OpenFileAt(*root, "docs\\letters\\one.txt");
  ASSERT_TRUE(one);
  char buffer[8] = {};
  // Read returns the bytes actually read: 3, although the buffer has room for 8, because the file
  // ends there.
  EXPECT_EQ(one->Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "one");

  std::string reason;
  EXPECT_FALSE(env->OpenFileAt(*root, "docs\\letters", &reason)) << "a folder is no file";
  // The reason is exactly the shared NotRegularFileReason text, so callers can compare it with
  // that.
  EXPECT_EQ(reason, NotRegularFileReason(FileKind::kFolder));
  EXPECT_FALSE(env->OpenFolderAt(*root, "docs\\two.txt", &reason)) << "a file is no folder";
  // A ".." component is refused even when the path would lead back to the same folder.
  EXPECT_FALSE(env->OpenFolderAt(*root, "docs\\..\\docs", &reason)) << "no way up";

  std::string resolved;
  // The resolved path is compared by file identity, not by its spelling, because one file can be
  // named by differently written paths.
  ASSERT_TRUE(env->ResolvePathAt(*docs, "two.txt", &resolved));
  FileInfo through_resolved;
  ASSERT_TRUE(env->GetFileInfo(resolved, &through_resolved));
  EXPECT_EQ(through_resolved.identity, info.identity);
  EXPECT_TRUE(IsAbsolutePath(resolved)) << resolved;
}

// While a folder handle from OpenFolder is open, the system's own rename of that folder fails.
// Once the handle is dropped at the end of the scope, the same rename goes through.
TEST(WindowsEnvTest, AnOpenFolderCannotBeRenamedAway) {
  TempFolder dir;
  Env* env = Env::Default();
  ASSERT_TRUE(env->MakeFolder(dir / "held"));
  {
    auto held = env->OpenFolder(dir / "held");
    ASSERT_TRUE(held);
    EXPECT_FALSE(::MoveFileExW(Wide(dir / "held").c_str(), Wide(dir / "moved").c_str(), 0));
  }
  EXPECT_TRUE(::MoveFileExW(Wide(dir / "held").c_str(), Wide(dir / "moved").c_str(), 0));
}

TEST(WindowsEnvTest, TemporaryFilesAreNewMarkedInUseAndDeletedOnceUnused) {
  TempFolder dir;
  Env* env = Env::Default();
  std::string first, second;
  // Two temporary files with the same prefix in the same folder must get different names.
  auto a = env->CreateTempFile(dir.path(), "VMS", &first);
  auto b = env->CreateTempFile(dir.path(), "VMS", &second);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE(first, second);
  // Both sides go through FolderPartOf. The dummy name "x" makes the expected side use the same
  // spelling FolderPartOf gives for the created file.
  EXPECT_EQ(FolderPartOf(first), FolderPartOf(dir / "x"));
  const std::string name = FileNameOf(first);
  // A name is the prefix, six more characters and ".tmp": 3 + 6 + 4 = 13 characters in all.
  EXPECT_EQ(name.size(), std::string("VMSxxxxxx.tmp").size()) << name;
  EXPECT_EQ(name.rfind("VMS", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
  EXPECT_EQ(a->Write("data", 4), 4u);

  bool in_use = false;
  std::string reason;
  // While a handle is open the deletion is refused, in_use is set, and the file stays.
  EXPECT_FALSE(env->DeleteUnusedFile(first, &in_use, &reason));
  EXPECT_TRUE(in_use) << reason;
  EXPECT_TRUE(env->FileExists(first));
  // Dropping the handle closes the file. Deletion then succeeds and clears in_use.
  a.reset();
  EXPECT_TRUE(env->DeleteUnusedFile(first, &in_use, &reason)) << reason;
  EXPECT_FALSE(in_use);
  EXPECT_FALSE(env->FileExists(first));
  // A folder is not deleted by this call, and it is not reported as in use.
  EXPECT_FALSE(env->DeleteUnusedFile(dir.path(), &in_use, &reason));
  EXPECT_FALSE(in_use);
}

TEST(WindowsEnvTest, ACopyIsANewTemporaryFileHandedBackOpen) {
  TempFolder dir;
  Env* env = Env::Default();
  // The source is 3 << 20 = 3145728 bytes of 'b' plus "end", so the copy is 3145731 bytes and must
  // run past any small copy buffer.
  const std::string source = dir.Write("backup.fbk", std::string(3 << 20, 'b') + "end");
  ASSERT_TRUE(env->MakeFolder(dir / "dest"));
  std::string copy_path;
  auto copy = env->CopyToTempFile(source, dir / "dest", "ORV", &copy_path);
  ASSERT_TRUE(copy);
  EXPECT_EQ(FolderPartOf(copy_path), FolderPartOf(dir / "dest\\x"));
  EXPECT_EQ(copy->Size(), (3 << 20) + 3);
  std::string read(copy->Size(), '\0');
  // The position of the returned handle is not assumed, so the test seeks to 0 before reading the
  // copy back.
  ASSERT_TRUE(copy->Seek(0));
  EXPECT_EQ(copy->Read(read.data(), read.size()), read.size());
  EXPECT_EQ(read, FileContents(source));
  copy.reset();

  std::string reason;
  EXPECT_FALSE(env->CopyToTempFile(dir / "none.fbk", dir / "dest", "ORV", &copy_path, &reason));
  EXPECT_FALSE(reason.empty());
  // The single entry is the earlier, successful copy. The failed copy from a missing source adds
  // nothing.
  EXPECT_EQ(EntryNames(dir / "dest").size(), 1u) << "a failed copy leaves nothing";
}

TEST(WindowsEnvTest, ACopyGivesUpOnceAStopIsRequested) {
  TempFolder dir;
  const std::string source = dir.Write("backup.fbk", "data");
  TestEnv env;
  // The stop is requested through the TestEnv while the copy itself runs on Default. The copy must
  // fail with a reason and leave only the source behind.
  env.stop_signal = "CTRL_C_EVENT";
  std::string copy_path, reason;
  EXPECT_FALSE(Env::Default()->CopyToTempFile(source, dir.path(), "ORV", &copy_path, &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(EntryNames(dir.path()), std::vector<std::string>{"backup.fbk"});
}

TEST(WindowsEnvTest, ARenameIfSameMovesOnlyTheFileWithTheGivenIdentity) {
  TempFolder dir;
  Env* env = Env::Default();
  const std::string from = dir.Write("copy.tmp", "new");
  const std::string to = dir.Write("archive.zip", "old");
  const std::string stranger = dir.Write("stranger.tmp", "other");
  auto opened = env->OpenFile(from, OpenMode::kRead);
  ASSERT_TRUE(opened);
  // The identity belongs to from and is taken while from is held open for reading. That handle
  // stays open across both rename attempts.
  const std::string identity = opened->Identity();
  std::string reason;
  // stranger has a different identity, so the rename is refused and to keeps "old".
  EXPECT_FALSE(env->RenameFileIfSame(stranger, to, identity, &reason));
  EXPECT_EQ(FileContents(to), "old");
  ASSERT_TRUE(env->RenameFileIfSame(from, to, identity, &reason)) << reason;
  EXPECT_EQ(FileContents(to), "new");
  EXPECT_FALSE(env->FileExists(from));
}

TEST(WindowsEnvTest, TheTemporaryFolderAndFullPathsAreAbsolute) {
  Env* env = Env::Default();
  const std::string temp = env->TempFolder();
  EXPECT_TRUE(IsAbsolutePath(temp)) << temp;
  EXPECT_TRUE(env->DirectoryExists(temp)) << temp;
  // There is no trailing separator, so the folder joins with names like any other path does.
  EXPECT_NE(temp.back(), '\\');
  const std::string current = env->CurrentDirectory();
  EXPECT_TRUE(IsAbsolutePath(current)) << current;
  // A relative name is joined to the current folder, and an absolute path comes back unchanged.
  EXPECT_EQ(env->FullPath("a.txt"), JoinPath(current, "a.txt"));
  EXPECT_EQ(env->FullPath("C:\\x\\y"), "C:\\x\\y");

  TempFolder dir;
  ASSERT_TRUE(env->ChangeCurrentFolder(dir.path()));
  // Both sides are upper-cased because the returned spelling may differ from dir.path() in ASCII
  // case.
  EXPECT_EQ(UpperAscii(env->CurrentDirectory()), UpperAscii(dir.path()));
  // The current folder belongs to the whole process, so it is put back before dir is removed and
  // before later tests run.
  ASSERT_TRUE(env->ChangeCurrentFolder(current));
  std::string reason;
  EXPECT_FALSE(env->ChangeCurrentFolder(dir / "none", &reason));
  EXPECT_FALSE(reason.empty());

  const std::string exe = env->ExecutablePath();
  EXPECT_TRUE(env->FileExists(exe)) << exe;
  // The last four characters, upper-cased, must be ".EXE".
  EXPECT_EQ(UpperAscii(exe.substr(exe.size() - 4)), ".EXE");
}

TEST(WindowsEnvTest, FreeSpaceAndTheDriveKindComeFromTheVolume) {
  TempFolder dir;
  Env* env = Env::Default();
  int64_t bytes = -1;
  // bytes starts at -1, so a success that never set it would fail the EXPECT_GT below.
  ASSERT_TRUE(env->FreeBytes(dir.path(), &bytes));
  ULARGE_INTEGER available;
  ASSERT_TRUE(::GetDiskFreeSpaceExW(Wide(dir.path()).c_str(), &available, nullptr, nullptr));
  // Other builds write to the same disk meanwhile.
  EXPECT_NEAR(static_cast<double>(bytes), static_cast<double>(available.QuadPart),
              512.0 * 1024 * 1024);
  EXPECT_GT(bytes, 0);
  // A path whose parent folder is missing fails, rather than reporting the volume's free space.
  EXPECT_FALSE(env->FreeBytes(dir / "none\\deeper", &bytes));
  EXPECT_FALSE(env->IsNetworkPath(dir.path()));
  // A path that starts with two backslashes names a server share and counts as a network path.
  EXPECT_TRUE(env->IsNetworkPath("\\\\server\\share\\backups"));
  EXPECT_FALSE(env->IsRemovableDrive(dir.path()));
}

TEST(WindowsEnvTest, EnvironmentVariablesAreSetAndReadAsUtf8) {
  Env* env = Env::Default();
  const std::string value = "Z\xC3\xBCrich";
  ASSERT_TRUE(env->SetEnvVar("ORV_WINDOWS_ENV_TEST", value));
  EXPECT_EQ(env->GetEnvVar("ORV_WINDOWS_ENV_TEST"), value);
  wchar_t buffer[32] = {};
  // Read back through the system's wide call, the value shows as UTF-16 text, not as the raw UTF-8
  // bytes.
  ASSERT_GT(::GetEnvironmentVariableW(L"ORV_WINDOWS_ENV_TEST", buffer, 32), 0u);
  EXPECT_EQ(std::wstring(buffer), L"Z\u00FCrich");
  // The 1000-character value is far longer than the 32-character buffer above, so GetEnvVar must
  // not be limited by a small fixed buffer.
  const std::string long_value(1000, 'v');
  ASSERT_TRUE(env->SetEnvVar("ORV_WINDOWS_ENV_TEST", long_value));
  EXPECT_EQ(env->GetEnvVar("ORV_WINDOWS_ENV_TEST"), long_value);
  // An unset variable reads as an empty string.
  EXPECT_EQ(env->GetEnvVar("ORV_WINDOWS_ENV_TEST_UNSET"), "");
  EXPECT_FALSE(env->InvokingUserHome().empty());
  EXPECT_EQ(env->InvokingUserHome(), env->GetEnvVar("USERPROFILE"));
}

TEST(WindowsEnvTest, TheLocalTimeIsTheSystemsBrokenDownTime) {
  Env* env = Env::Default();
  // 2024-02-29 13:45:06.789 UTC, broken down as the system does for its own clock.
  const auto when =
      std::chrono::system_clock::time_point(std::chrono::milliseconds(1709214306789LL));
  const LocalTime local = env->ToLocalTime(when);
  // The fields are year, month, day of the week, day, hour, minute, second and milliseconds, in
  // that order.
  SYSTEMTIME universal = {2024, 2, 4, 29, 13, 45, 6, 789};
  SYSTEMTIME expected = {};
  // A null time zone means the current one. Only year to minute are compared with it.
  ASSERT_TRUE(::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &expected));
  EXPECT_EQ(local.year, expected.wYear);
  EXPECT_EQ(local.month, expected.wMonth);
  EXPECT_EQ(local.day, expected.wDay);
  EXPECT_EQ(local.hour, expected.wHour);
  EXPECT_EQ(local.minute, expected.wMinute);
  // The second and millisecond come straight from the count: 1709214306789 ms is 1709214306 s,
  // which is 6 past a whole minute (28486905 × 60 = 1709214300), with 789 ms left over.
  EXPECT_EQ(local.second, 6);
  EXPECT_EQ(local.millisecond, 789);

  const auto before = std::chrono::system_clock::now();
  const auto clock = env->Clock();
  // The clock must be within 5 seconds of system_clock::now, in either direction.
  EXPECT_LE(std::chrono::abs(clock - before), std::chrono::seconds(5));
}

TEST(WindowsEnvTest, TheLocaleGivesTwelveMonthsAndTheSeparators) {
  const LocaleInfo locale = Env::Default()->Locale();
  ASSERT_EQ(locale.short_months.size(), 12u);
  ASSERT_EQ(locale.long_months.size(), 12u);
  wchar_t january[80] = {};
  // The expected values are the user's default locale's first long month name and its decimal
  // separator, converted to UTF-8.
  ASSERT_GT(::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SMONTHNAME1, january, 80), 0);
  EXPECT_EQ(locale.long_months[0], Utf8FromWide(january));
  wchar_t decimal[8] = {};
  ASSERT_GT(::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8), 0);
  EXPECT_EQ(locale.decimal_separator, Utf8FromWide(decimal));
  EXPECT_FALSE(locale.time_separator.empty());
  for (const std::string& month : locale.short_months) EXPECT_FALSE(month.empty());
}

TEST(WindowsEnvTest, SleepsLastAndEndEarlyOnceAStopIsRequested) {
  Env* env = Env::Default();
  auto start = std::chrono::steady_clock::now();
  env->SleepMs(120);
  // 120 ms is asked for and at least 100 ms required, leaving room for timer coarseness.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  TestEnv test;
  test.stop_signal = "CTRL_BREAK_EVENT";
  start = std::chrono::steady_clock::now();
  // Once stop_signal is set, a one-minute sleep must end within 10 seconds.
  env->SleepMs(60 * 1000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(WindowsEnvTest, CodePagesConvertAndRefuseWhatTheyLack) {
  Env* env = Env::Default();
  const UINT ansi = ::GetACP();
  const UINT oem = ::GetOEMCP();
  std::string result;
  // ASCII passes through unchanged in these code pages, so this is checked before any skip.
  ASSERT_TRUE(env->ConvertText("abc", TextEncoding::kUtf8, TextEncoding::kAnsiCodePage, &result));
  EXPECT_EQ(result, "abc");
  // The byte values below hold only for code pages 1252 and 437. In any other prefix the rest of
  // the test is skipped.
  if (ansi != 1252 || oem != 437) {
    GTEST_SKIP() << "the prefix's code pages are " << ansi << " and " << oem;
  }
  const std::string e_acute = "\xC3\xA9";  // é
  ASSERT_TRUE(env->ConvertText(e_acute, TextEncoding::kUtf8, TextEncoding::kAnsiCodePage, &result));
  EXPECT_EQ(result, "\xE9");
  ASSERT_TRUE(env->ConvertText(e_acute, TextEncoding::kUtf8, TextEncoding::kOemCodePage, &result));
  // The same character becomes a different byte in the OEM page, and that byte converts back to
  // the same UTF-8.
  EXPECT_EQ(result, "\x82");
  ASSERT_TRUE(env->ConvertText("\x82", TextEncoding::kOemCodePage, TextEncoding::kUtf8, &result));
  EXPECT_EQ(result, e_acute);
  const std::string euro = "\xE2\x82\xAC";  // €: in 1252, not in 437
  ASSERT_TRUE(env->ConvertText(euro, TextEncoding::kUtf8, TextEncoding::kAnsiCodePage, &result));
  EXPECT_EQ(result, "\x80");
  // A character the target page lacks makes the conversion fail instead of being swapped for a
  // substitute.
  EXPECT_FALSE(env->ConvertText(euro, TextEncoding::kUtf8, TextEncoding::kOemCodePage, &result));
  const std::string omega = "\xCE\xA9";  // Ω: not in 1252
  EXPECT_FALSE(env->ConvertText(omega, TextEncoding::kUtf8, TextEncoding::kAnsiCodePage, &result));
  EXPECT_FALSE(env->ConvertText("\xFF", TextEncoding::kUtf8, TextEncoding::kAnsiCodePage, &result))
      << "invalid UTF-8";
}

TEST(WindowsEnvTest, LibrariesAreLoadedAndTheirSymbolsFound) {
  Env* env = Env::Default();
  // kernel32.dll is already loaded in every Windows process, so the symbol must be the very
  // address GetProcAddress gives for that module.
  void* kernel = env->LoadSharedLibrary("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(env->LibrarySymbol(kernel, "GetTickCount"),
            reinterpret_cast<void*>(
                ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetTickCount")));
  EXPECT_EQ(env->LibrarySymbol(kernel, "NoSuchEntryPoint"), nullptr);
  std::string reason;
  // An unknown library returns null and fills the reason.
  EXPECT_EQ(env->LoadSharedLibrary("orv-no-such-library.dll", &reason), nullptr);
  EXPECT_FALSE(reason.empty());
}

TEST(WindowsEnvTest, TheHostNameIsTheComputers) {
  const std::string host = Env::Default()->HostName();
  ASSERT_FALSE(host.empty());
  // The buffer holds the longest computer name plus its terminator. length goes in as that size
  // and comes back as the name's length.
  wchar_t netbios[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(::GetComputerNameW(netbios, &length));
  // The NetBIOS name is the host name's first 15 characters, in capitals.
  EXPECT_EQ(UpperAscii(host.substr(0, 15)), UpperAscii(Utf8FromWide(netbios)));
}

TEST(WindowsEnvTest, ConsoleWritesReachStandardOutputAndError) {
  // Standard output and error are swapped for pipes that this test reads back.
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  // The pipes use default security and buffer size. The two write ends stand in for the standard
  // handles only around the two writes.
  ASSERT_TRUE(::CreatePipe(&out_read, &out_write, nullptr, 0));
  ASSERT_TRUE(::CreatePipe(&err_read, &err_write, nullptr, 0));
  HANDLE old_out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE old_err = ::GetStdHandle(STD_ERROR_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, out_write);
  ::SetStdHandle(STD_ERROR_HANDLE, err_write);
  // The bytes are passed as UTF-8 and must come out unchanged, not converted to another code page.
  Env::Default()->WriteToConsole("out \xC3\xBC\r\n");
  Env::Default()->WriteConsoleError("err\r\n");
  ::SetStdHandle(STD_OUTPUT_HANDLE, old_out);
  ::SetStdHandle(STD_ERROR_HANDLE, old_err);
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  char buffer[64];
  DWORD n = 0;
  // Both write ends are closed by now, and each message fits in the 64-byte buffer, so one read
  // takes it whole.
  ASSERT_TRUE(::ReadFile(out_read, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "out \xC3\xBC\r\n") << "the bytes as given";
  ASSERT_TRUE(::ReadFile(err_read, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "err\r\n");
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
}

TEST(WindowsEnvDeathTest, ExitProcessEndsTheProcessWithItsCode) {
  // The threadsafe style runs the statement in a freshly started copy of the test program. An exit
  // code of 7 is required, and the empty pattern accepts any output.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Env::Default()->ExitProcess(7), ::testing::ExitedWithCode(7), "");
}

// Wine's Event Log keeps nothing: it takes every event and, with its debug channel
// "eventlog" on, writes the line to the standard error the process started with (an error
// as "err:eventlog", information as "trace:eventlog"), which no handle of a test reaches.
// What is checked here is that the system takes both kinds and refuses no text.
TEST(WindowsEnvTest, SystemLogLinesAreTakenAsErrorsOrAsInformation) {
  // The last argument marks an error line (true) or information (false). Text in UTF-8 beyond
  // ASCII must be accepted.
  EXPECT_TRUE(ReportLineToEventLog("ORV_RoveRurare_Console", "Backup failed: Z\xC3\xBCrich", true));
  EXPECT_TRUE(ReportLineToEventLog("ORV_RoveRurare_Console", "Backup done", false));
  EXPECT_FALSE(ReportLineToEventLog("ORV_RoveRurare_Console", "\xFF", false)) << "not UTF-8";
}

TEST(WindowsEnvTest, OneLockOfTheRunsFileAtATimeAndOnlyOfAFileNobodyElseMayOpen) {
  TempFolder dir;
  Env* env = Env::Default();
  const std::string path = dir / "ORV_Backup.lock";
  // busy starts true, so a successful lock must clear it.
  bool busy = true;
  std::string reason;
  auto lock = env->LockFile(path, &busy, &reason);
  ASSERT_TRUE(lock) << reason;
  EXPECT_FALSE(busy);
  // Locking makes the file when nothing stood at that path.
  EXPECT_TRUE(env->FileExists(path)) << "made where nothing stood";
  // Another handle's lock conflicts, in this process as in another.
  EXPECT_FALSE(env->LockFile(path, &busy, &reason));
  EXPECT_TRUE(busy);
  // The busy reason is the system's text for ERROR_LOCK_VIOLATION, as WindowsErrorReason gives it.
  EXPECT_EQ(reason, WindowsErrorReason(ERROR_LOCK_VIOLATION));
  lock.reset();
  // Once the first lock is dropped, the same path can be locked again.
  lock = env->LockFile(path, &busy, &reason);
  EXPECT_TRUE(lock) << "released with the first lock: " << reason;
  lock.reset();

  // A file that others may open (Everyone reads what Wine makes in the temporary folder)
  // and a folder are not locked, and are not busy either.
  const std::string open = dir.Write("open.lock", "");
  FileInfo info;
  ASSERT_TRUE(env->GetFileInfo(open, &info));
  // ";;;WD)" ends an SDDL entry for Everyone. The check runs only when the file's access list
  // holds one, since otherwise the file may not be open to others.
  if (info.access_list.find(";;;WD)") != std::string::npos) {
    EXPECT_FALSE(env->LockFile(open, &busy, &reason));
    EXPECT_FALSE(busy);
    // The reason names the account for SID S-1-1-0, as AccountName gives it.
    EXPECT_EQ(reason, "it may be opened by " + AccountName("S-1-1-0"));
  }
  ASSERT_TRUE(env->MakeFolder(dir / "folder.lock"));
  EXPECT_FALSE(env->LockFile(dir / "folder.lock", &busy, &reason));
  EXPECT_FALSE(busy);
  EXPECT_EQ(reason, NotRegularFileReason(FileKind::kFolder));
  // A lock file in a missing folder fails with a reason but is not reported as busy.
  EXPECT_FALSE(env->LockFile(dir / "none\\ORV_Backup.lock", &busy, &reason));
  EXPECT_FALSE(busy);
  EXPECT_FALSE(reason.empty());
}

TEST(WindowsEnvTest, AFileBelowAFolderIsReadOrMadeOneNameAtATime) {
  TempFolder dir;
  Env* env = Env::Default();
  // contents starts as "stale", so a newly made file must overwrite it with an empty string.
  std::string contents = "stale", reason;
  ASSERT_TRUE(
      env->ReadOrCreateFileBelow(dir.path(), "ORV\\Company\\Product.conf", &contents, &reason))
      << reason;
  EXPECT_EQ(contents, "");
  // The missing folders ORV and Company are made along the way.
  EXPECT_TRUE(env->DirectoryExists(dir / "ORV\\Company"));
  EXPECT_TRUE(env->FileExists(dir / "ORV\\Company\\Product.conf"));
  dir.Write("ORV\\Company\\Product.conf", "[Data Connection]\r\n");
  ASSERT_TRUE(
      env->ReadOrCreateFileBelow(dir.path(), "ORV\\Company\\Product.conf", &contents, &reason));
  EXPECT_EQ(contents, "[Data Connection]\r\n");
  // Neither a folder in the file's place, nor a file in a folder's, nor a way out.
  ASSERT_TRUE(env->MakeFolder(dir / "ORV\\folder.conf"));
  EXPECT_FALSE(env->ReadOrCreateFileBelow(dir.path(), "ORV\\folder.conf", &contents, &reason));
  EXPECT_EQ(reason, NotRegularFileReason(FileKind::kFolder));
  // A regular file standing where a folder of the path should be makes the call fail.
  EXPECT_FALSE(env->ReadOrCreateFileBelow(dir.path(), "ORV\\Company\\Product.conf\\x.conf",
                                          &contents, &reason));
  EXPECT_FALSE(reason.empty());
  // A ".." component is refused with ERROR_INVALID_NAME, and nothing is made above dir\ORV.
  EXPECT_FALSE(env->ReadOrCreateFileBelow(dir / "ORV", "..\\x.conf", &contents, &reason));
  EXPECT_EQ(reason, WindowsErrorReason(ERROR_INVALID_NAME));
  EXPECT_FALSE(env->FileExists(dir / "x.conf"));
}

TEST(WindowsEnvTest, ElevationIsTheAdministratorsGroupInForce) {
  PSID administrators = nullptr;
  // S-1-5-32-544 is the built-in Administrators group. The SID made here is freed with LocalFree
  // after use.
  ASSERT_TRUE(::ConvertStringSidToSidW(L"S-1-5-32-544", &administrators));
  BOOL member = FALSE;
  // A null token means the calling thread's effective token. The group therefore counts only where
  // it is enabled in that token.
  ASSERT_TRUE(::CheckTokenMembership(nullptr, administrators, &member));
  ::LocalFree(administrators);
  EXPECT_EQ(Env::Default()->IsElevated(), member != FALSE);
}

TEST(WindowsEnvTest, WhatIsNotBuiltYetSaysSo) {
  Env* env = Env::Default();
  TempFolder dir;
  std::string reason;
  const std::string file = dir.Write("f", "x");
  // On an existing file, both SetPermissions and ChangeOwner fail with the shared kNotSupportedYet
  // text.
  EXPECT_FALSE(env->SetPermissions(file, 0600, &reason));
  EXPECT_EQ(reason, kNotSupportedYet);
  EXPECT_FALSE(env->ChangeOwner(file, 0, &reason));
  EXPECT_EQ(reason, kNotSupportedYet);
}

}  // namespace
}  // namespace orv
