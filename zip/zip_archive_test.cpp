// Opening and creating archives, the zipper's settings and its errors.
#include "zip/zip_archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/zip_test_fixtures.h"
#include "zip/zipper.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

class ZipArchiveTest : public ZipArchiveFixture {};

// The path with every "/" turned into this system's separator.
std::string Native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = kPathSeparator;
  }
  return path;
}

TEST_F(ZipArchiveTest, MissingBaseDirectoryFailsTheSearchAndKeepsTheCurrentDirectory) {
  std::filesystem::create_directories(dir / "base");
  TZipper zipper;
  zipper.SetFileName("a.zip");
  zipper.SetBaseDirectory(dir / "base");
  std::filesystem::remove(dir / "base");
  EXPECT_THROW(zipper.AddMatchingFiles("*.*", kAllAttributes), EInOutError);
  EXPECT_EQ(env.CurrentDirectory(), dir.path());
  // A qualified mask does not need the base directory.
  std::string x = dir.Write("x.txt", "x");
  zipper.AddMatchingFiles(dir / "x.txt", kAllAttributes);
  EXPECT_EQ(zipper.Archive()->Items().size(), 1u);
}

TEST_F(ZipArchiveTest, ArchiveNeverTakesItselfAsAnEntry) {
  std::string a = dir.Write("a.txt", "aaaa");
  TZipper zipper;
  zipper.SetFileName("self.zip");
  zipper.SetBaseDirectory(dir.path());
  zipper.AddMatchingFiles("*.*", kAllAttributes);
  zipper.AddMatchingFiles("self.zip", kAllAttributes);
  zipper.WriteArchive();
  // Written and so no longer empty, under another name as well.
  std::filesystem::create_hard_link(dir / "self.zip", dir / "alias.zip");
  zipper.AddMatchingFiles("*.*", kAllAttributes);
  ASSERT_EQ(zipper.Archive()->Items().size(), 1u);
  EXPECT_EQ(zipper.Archive()->Items()[0]->StoredName, "a.txt");
  std::filesystem::remove(dir / "alias.zip");
  zipper.SetFileName("");
  EXPECT_EQ(CheckWithReaders(dir / "self.zip", {{"a.txt", a}}), "");
}

TEST_F(ZipArchiveTest, ExistingArchiveIsRecognisedByContentWhateverItsName) {
  std::string a = dir.Write("in/a.txt", "first file");
  MakeArchive("made.zip", Native("in/a.txt"));
  std::filesystem::rename(dir / "made.zip", dir / "made.bak");
  std::string b = dir.Write("in/b.txt", "second file");
  TZipper zipper;
  zipper.SetFileName("made.bak");
  ASSERT_EQ(zipper.Archive()->Items().size(), 1u);
  EXPECT_EQ(zipper.Archive()->Items()[0]->EntryAction, TEntryAction::Keep);
  zipper.AddMatchingFiles(Native("in/b.txt"), kAllAttributes);
  zipper.SetFileName("");
  EXPECT_EQ(CheckWithReaders(dir / "made.bak", {{"in/a.txt", a}, {"in/b.txt", b}}), "");
}

// Rewrites an archive's end so that it is found only through the Zip64 records.
void TurnIntoZip64(const std::string& path) {
  std::string bytes = ReadAll(path);
  size_t end = bytes.size() - kEndRecordSize;
  TZipDirectoryFileFooter footer;
  footer.entries = GetLittle16(bytes.data() + end + 10);
  footer.directory_size = GetLittle32(bytes.data() + end + 12);
  footer.directory_offset = GetLittle32(bytes.data() + end + 16);
  std::string tail;
  PutLittle32(tail, kZip64EndRecordSignature);
  PutLittle64(tail, 44);
  PutLittle16(tail, 45);
  PutLittle16(tail, 45);
  PutLittle32(tail, 0);
  PutLittle32(tail, 0);
  PutLittle64(tail, footer.entries);
  PutLittle64(tail, footer.entries);
  PutLittle64(tail, footer.directory_size);
  PutLittle64(tail, footer.directory_offset);
  PutLittle32(tail, kZip64LocatorSignature);
  PutLittle32(tail, 0);
  PutLittle64(tail, end);
  PutLittle32(tail, 1);
  PutLittle32(tail, kEndRecordSignature);
  PutLittle32(tail, 0);
  PutLittle16(tail, 0xFFFF);
  PutLittle16(tail, 0xFFFF);
  PutLittle32(tail, 0xFFFFFFFF);
  PutLittle32(tail, 0xFFFFFFFF);
  PutLittle16(tail, 0);
  Env::Current()->WriteFileAtomic(path, bytes.substr(0, end) + tail);
}

TEST_F(ZipArchiveTest, Zip64EndRecordsAreRead) {
  std::string a = dir.Write("in/a.txt", "first file");
  std::string b = dir.Write("in/b.txt", "second file");
  MakeArchive("old.zip", Native("in/a.txt;in/b.txt"));
  TurnIntoZip64(dir / "old.zip");
  ASSERT_EQ(CheckWithReaders(dir / "old.zip", {{"in/a.txt", a}, {"in/b.txt", b}}), "");
  std::string c = dir.Write("in/c.txt", "third file");
  TZipper zipper;
  zipper.SetFileName("old.zip");
  ASSERT_EQ(zipper.Archive()->Items().size(), 2u);
  zipper.AddMatchingFiles(Native("in/c.txt"), kAllAttributes);
  zipper.SetFileName("");
  EXPECT_EQ(CheckWithReaders(dir / "old.zip", {{"in/a.txt", a}, {"in/b.txt", b}, {"in/c.txt", c}}),
            "");
}

TEST_F(ZipArchiveTest, DamagedCentralDirectoryIsInvalid) {
  dir.Write("in/a.txt", "first file");
  MakeArchive("old.zip", Native("in/a.txt"));
  std::string bytes = ReadAll(dir / "old.zip");
  size_t directory = GetLittle32(bytes.data() + bytes.size() - kEndRecordSize + 16);
  bytes[directory] = 'X';
  env.WriteFileAtomic(dir / "old.zip", bytes);
  TZipper zipper;
  EXPECT_THROW(zipper.SetFileName("old.zip"), EZipInvalid);
  EXPECT_EQ(zipper.Archive(), nullptr);
}

TEST_F(ZipArchiveTest, SpannedSetIsNeverRewritten) {
  dir.Write("in/a.txt", "first file");
  MakeArchive("old.zip", Native("in/a.txt"));
  std::string bytes = ReadAll(dir / "old.zip");
  bytes[bytes.size() - kEndRecordSize + 4] = 1;  // the last of two media
  env.WriteFileAtomic(dir / "old.zip", bytes);
  dir.Write("in/b.txt", "second file");
  TZipper zipper;
  zipper.SetFileName("old.zip");
  zipper.AddMatchingFiles(Native("in/b.txt"), kAllAttributes);
  ExpectArchiveError<EZipSpanOverwrite>([&] { zipper.WriteArchive(); }, 12,
                                        "Cannot update an existing spanned disk set");
  EXPECT_EQ(ReadAll(dir / "old.zip"), bytes);
}

TEST_F(ZipArchiveTest, ReadersCatchDamageAndWrongMembers) {
  std::string a = dir.Write("in/a.txt", std::string(5000, 'a'));
  MakeArchive("t.zip", Native("in/a.txt"));
  ASSERT_EQ(CheckWithReaders(dir / "t.zip", {{"in/a.txt", a}}), "");
  EXPECT_NE(CheckWithReaders(dir / "t.zip", {{"in/b.txt", a}}), "");
  std::string other = dir.Write("other.txt", std::string(5000, 'b'));
  EXPECT_NE(CheckWithReaders(dir / "t.zip", {{"in/a.txt", other}}), "");
  std::string bytes = ReadAll(dir / "t.zip");
  bytes[kLocalHeaderSize + 8 + 2] ^= 0x55;  // inside the deflated data
  env.WriteFileAtomic(dir / "t.zip", bytes);
  EXPECT_NE(CheckWithReaders(dir / "t.zip", {{"in/a.txt", a}}), "");
}

}  // namespace
}  // namespace orv
