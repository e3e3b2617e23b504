// The Win32 file and the UTF-8/UTF-16 boundary, run under Wine by the Windows build.
#include "platform/windows_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/path.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

// A fresh folder below the system's temporary folder, removed with its contents.
class WindowsTempFolder {
 public:
  // Tries up to 100 random names; create_directory returns false for a name that already exists,
  // so the loop stops only on a folder it made itself.
  WindowsTempFolder() {
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      auto candidate = base / ("orv-test-" + std::to_string(seed()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    // If every attempt fails the test is marked failed, and path_ stays empty.
    EXPECT_FALSE(path_.empty());
  }
  ~WindowsTempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing inside a destructor.
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const {
    // Joins in UTF-8, so every path the tests build passes through the same conversion as the code
    // under test.
    return JoinPath(Utf8FromWide(path_.wstring()), name);
  }

 private:
  std::filesystem::path path_;
};

// Converts paths for the tests' direct Win32 calls, failing the test on text that is not UTF-8.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  EXPECT_TRUE(WideFromUtf8(text, &wide)) << text;
  return wide;
}

TEST(WindowsTextTest, Utf8AndUtf16RoundTrip) {
  // "Zürich Ω" and a character beyond the basic plane (a surrogate pair in UTF-16).
  const std::string utf8 = "Z\xC3\xBCrich \xCE\xA9 \xF0\x9F\x98\x80";
  std::wstring wide;
  ASSERT_TRUE(WideFromUtf8(utf8, &wide));
  // The four-byte character becomes two UTF-16 units, and the round trip gives back the same
  // bytes.
  EXPECT_EQ(wide, L"Z\u00FCrich \u03A9 \xD83D\xDE00");
  EXPECT_EQ(Utf8FromWide(wide), utf8);
  ASSERT_TRUE(WideFromUtf8("", &wide));
  EXPECT_TRUE(wide.empty());
  EXPECT_EQ(Utf8FromWide(L""), "");
}

TEST(WindowsTextTest, InvalidUtf8IsRefused) {
  std::wstring wide;
  // A byte that can start no UTF-8 sequence, and a lead byte with no continuation, both fail.
  EXPECT_FALSE(WideFromUtf8("abc\xFF", &wide));
  EXPECT_FALSE(WideFromUtf8("\xC3", &wide));
}

TEST(WindowsTextTest, ErrorReasonsAreTheSystemsWordsWithoutTheirEnd) {
  const std::string reason = WindowsErrorReason(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(reason.rfind("error ", 0), std::string::npos) << reason;
  EXPECT_NE(reason.back(), '.');
  EXPECT_NE(reason.back(), '\n');
  EXPECT_NE(WindowsErrorReason(ERROR_ACCESS_DENIED), reason);
  // A code the system has no message for falls back to "error " and the number in decimal.
  EXPECT_EQ(WindowsErrorReason(0x2FFFFFFF), "error " + std::to_string(0x2FFFFFFF));
}

TEST(WindowsFileTest, WritesReadsSeeksAndTruncates) {
  WindowsTempFolder folder;
  const std::string path = folder / "data.bin";
  std::string reason;
  auto file = OpenWindowsFile(path, OpenMode::kCreate, &reason);
  ASSERT_TRUE(file) << reason;
  const std::string text = "0123456789abcdef";
  EXPECT_EQ(file->Write(text.data(), text.size()), text.size());
  // Writing 16 bytes leaves the position at the end, 16.
  EXPECT_EQ(file->Position(), 16);
  EXPECT_EQ(file->Size(), 16);
  ASSERT_TRUE(file->Seek(4));
  char buffer[32] = {};
  EXPECT_EQ(file->Read(buffer, 6), 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  // After position 10 only 6 of the 32 bytes asked for remain, so a short count marks the end.
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 6u);  // the rest, up to the end
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file->LastError(), "");  // the end of a file is no error
  ASSERT_TRUE(file->Truncate(3));
  EXPECT_EQ(file->Size(), 3);
  // The file is closed by reset before reopening, so the next open sees the 3 bytes that Truncate
  // kept.
  EXPECT_FALSE(file->Seek(-1));
  file.reset();

  auto again = OpenWindowsFile(path, OpenMode::kRead, &reason);
  ASSERT_TRUE(again) << reason;
  EXPECT_EQ(again->Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "012");
  // A file opened for reading takes no write.
  EXPECT_EQ(again->Write("x", 1), 0u);
  // The refused write records the system's error text.
  EXPECT_NE(again->LastError(), "");
}

TEST(WindowsFileTest, CreateTruncatesAndCreateNewRefusesWhatStands) {
  WindowsTempFolder folder;
  const std::string path = folder / "new.txt";
  std::string reason;
  auto first = OpenWindowsFile(path, OpenMode::kCreateNew, &reason);
  ASSERT_TRUE(first) << reason;
  EXPECT_EQ(first->Write("abc", 3), 3u);
  first.reset();
  // The first handle is closed, and CREATE_NEW then fails on the name that stands.
  EXPECT_FALSE(OpenWindowsFile(path, OpenMode::kCreateNew, &reason));
  EXPECT_EQ(reason, WindowsErrorReason(ERROR_FILE_EXISTS));
  auto replaced = OpenWindowsFile(path, OpenMode::kCreate, &reason);
  ASSERT_TRUE(replaced) << reason;
  // CREATE_ALWAYS has emptied the 3-byte file.
  EXPECT_EQ(replaced->Size(), 0);
}

TEST(WindowsFileTest, MissingFilesAndFoldersAreRefusedWithTheReason) {
  WindowsTempFolder folder;
  std::string reason;
  EXPECT_FALSE(OpenWindowsFile(folder / "missing.txt", OpenMode::kRead, &reason));
  EXPECT_EQ(reason, WindowsErrorReason(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(OpenWindowsFile(folder / "missing.txt", OpenMode::kReadWrite, &reason));
  EXPECT_EQ(reason, WindowsErrorReason(ERROR_FILE_NOT_FOUND));
  ASSERT_TRUE(::CreateDirectoryW(Wide(folder / "sub").c_str(), nullptr));
  // The folder opens and is then refused as not a regular file.
  EXPECT_FALSE(OpenWindowsFile(folder / "sub", OpenMode::kRead, &reason));
  EXPECT_EQ(reason, NotRegularFileReason(FileKind::kFolder));
  // 0xFF is not UTF-8, so the path is refused before any system call.
  EXPECT_FALSE(OpenWindowsFile(folder / "bad\xFF.txt", OpenMode::kCreate, &reason));
  EXPECT_EQ(reason, WindowsErrorReason(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(WindowsFileTest, IdentityNamesTheFileNotTheName) {
  WindowsTempFolder folder;
  auto a = OpenWindowsFile(folder / "a.txt", OpenMode::kCreate);
  auto b = OpenWindowsFile(folder / "b.txt", OpenMode::kCreate);
  ASSERT_TRUE(a && b);
  auto a_again = OpenWindowsFile(folder / "a.txt", OpenMode::kRead);
  ASSERT_TRUE(a_again);
  EXPECT_FALSE(a->Identity().empty());
  // Two opens of one file report one identity, and different files differ.
  EXPECT_EQ(a->Identity(), a_again->Identity());
  EXPECT_NE(a->Identity(), b->Identity());
  // Renamed while open (every open shares deleting), the file keeps its identity.
  const std::string identity = a->Identity();
  a_again.reset();
  // No flags, so the move would fail if "c.txt" stood; a is still open through the first handle.
  ASSERT_TRUE(::MoveFileExW(Wide(folder / "a.txt").c_str(), Wide(folder / "c.txt").c_str(), 0));
  auto c = OpenWindowsFile(folder / "c.txt", OpenMode::kRead);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Identity(), identity);
}

TEST(WindowsFileTest, NamesBeyondTheCodePageReachTheSystemAsTheyAre) {
  WindowsTempFolder folder;
  const std::string name = "Z\xC3\xBCrich \xCE\xA9mega \xE6\x9D\xB1.txt";  // "Zürich Ωmega 東.txt"
  std::string reason;
  auto file = OpenWindowsFile(folder / name, OpenMode::kCreateNew, &reason);
  ASSERT_TRUE(file) << reason;
  file.reset();
  WIN32_FIND_DATAW found;
  // The pattern search returns the name as the system stored it, not as it was passed in.
  HANDLE search = ::FindFirstFileW(Wide(folder / "Z*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  ::FindClose(search);
  EXPECT_EQ(std::wstring(found.cFileName), L"Z\u00FCrich \u03A9mega \u6771.txt");
  EXPECT_EQ(Utf8FromWide(found.cFileName), name);
  // The UTF-8 name reaches the same file again.
  EXPECT_TRUE(OpenWindowsFile(folder / name, OpenMode::kRead, &reason)) << reason;
}

TEST(WindowsFileTest, LinkAsNamesTheOpenFileOnlyWhereNothingStands) {
  WindowsTempFolder folder;
  auto file = OpenWindowsFile(folder / "VMSabcdef.tmp", OpenMode::kCreate);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Write("image", 5), 5u);
  std::string reason;
  // Succeeds because nothing stands at the new name.
  ASSERT_TRUE(file->LinkAs(folder / "ORVxabcdef.tmp", &reason)) << reason;
  auto linked = OpenWindowsFile(folder / "ORVxabcdef.tmp", OpenMode::kRead);
  ASSERT_TRUE(linked);
  // Both names reach one file, with one identity and the same 5 bytes.
  EXPECT_EQ(linked->Identity(), file->Identity()) << "the same file under a further name";
  char buffer[8] = {};
  EXPECT_EQ(linked->Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "image");

  // Whatever stands under the name stays: a file, or a folder.
  auto other = OpenWindowsFile(folder / "taken", OpenMode::kCreate);
  ASSERT_TRUE(other);
  ASSERT_EQ(other->Write("kept", 4), 4u);
  other.reset();
  EXPECT_FALSE(file->LinkAs(folder / "taken", &reason));
  // The taken name fails with ERROR_ALREADY_EXISTS, and the 4-byte file under it stays as it was.
  EXPECT_EQ(reason, WindowsErrorReason(ERROR_ALREADY_EXISTS));
  auto kept = OpenWindowsFile(folder / "taken", OpenMode::kRead);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Size(), 4);
  ASSERT_TRUE(::CreateDirectoryW(Wide(folder / "sub").c_str(), nullptr));
  // A folder under the name is refused the same way.
  EXPECT_FALSE(file->LinkAs(folder / "sub", &reason));
  // The escaped backslash is one backslash in the path, so the name lies inside a folder that does
  // not exist.
  EXPECT_FALSE(file->LinkAs(folder / "none\\x.tmp", &reason)) << "no folder there";
  // Only that some reason is given is checked, not which one.
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace orv
