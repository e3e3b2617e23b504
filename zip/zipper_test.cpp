#include "zip/zipper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "crc32/crc32.h"
#include "deflate/deflate.h"
#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/growing_file.h"
#include "zip/virtual_memory_stream.h"
#include "zip/zip_test_fixtures.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

class ZipperTest : public ZipperFixture {};

TEST_F(ZipperTest, DefaultsAreThoseOfTheComponent) {
  TZipper zipper;
  EXPECT_EQ(zipper.StoreOptions(), soStripDrive | soRemoveDots);
  EXPECT_FALSE(zipper.AutoSave());
  EXPECT_EQ(zipper.CompressionMethodToUse(), smBestMethod);
  EXPECT_EQ(zipper.DeflationOption(), doNormal);
  EXPECT_EQ(zipper.FileName(), "");
  EXPECT_EQ(zipper.Archive(), nullptr);
  zipper.WriteArchive();  // no archive: nothing
  EXPECT_THROW(zipper.AddMatchingFiles("*.*", kAllAttributes), ENoArchive);
}

TEST_F(ZipperTest, IncompressibleFileFallsBackToStored) {
  std::string source = dir.Write("prog/random.bin", RandomBytes(200000, 2));
  TZipper zipper;
  Open(zipper);
  zipper.AddMatchingFiles("random.bin", kAllAttributes);
  zipper.WriteArchive();
  EXPECT_EQ(CheckWithReaders(archive, {{"random.bin", source}}), "");
  std::vector<WrittenEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].central.method, 0);
  EXPECT_EQ(entries[0].central.version_needed, 10);
  EXPECT_EQ(entries[0].central.version_made_by, 0x0014);
  EXPECT_EQ(entries[0].central.compressed_size, 200000u);
  EXPECT_EQ(entries[0].central.uncompressed_size, 200000u);
  EXPECT_EQ(entries[0].data, ReadAll(source));
}

// A source whose deflated form is exactly as long as the source: literals below 144
// cost 8 bits each in a fixed block, and one short match saves the two bytes of block
// overhead. Searched among a few candidates so that it holds for this encoder.
std::string EqualSizeSource() {
  std::mt19937 rng(11);
  for (int attempt = 0; attempt < 2000; ++attempt) {
    size_t length = 150 + attempt % 250;
    std::string data(length, '\0');
    for (char& c : data) c = static_cast<char>(rng() % 144);
    size_t at = rng() % (length - 8);
    data.replace(at + 3, 3, data.substr(at, 3 + attempt % 3));
    data.resize(length);
    TVirtualMemoryStream source, target;
    source.Write(data.data(), data.size());
    source.Seek(0);
    Deflate(source, target, doNormal);
    if (target.Size() == static_cast<int64_t>(length)) return data;
  }
  return std::string();
}

TEST_F(ZipperTest, EqualSizesKeepTheDeflatedForm) {
  EXPECT_FALSE(StoreInsteadOfDeflated(100, 100));
  EXPECT_FALSE(StoreInsteadOfDeflated(100, 99));
  EXPECT_TRUE(StoreInsteadOfDeflated(100, 101));

  std::string data = EqualSizeSource();
  ASSERT_FALSE(data.empty()) << "no source deflates to its own size";
  std::string source = dir.Write("prog/tie.bin", data);
  TZipper zipper;
  Open(zipper);
  zipper.AddMatchingFiles("tie.bin", kAllAttributes);
  zipper.WriteArchive();
  EXPECT_EQ(CheckWithReaders(archive, {{"tie.bin", source}}), "");
  std::vector<WrittenEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].central.method, 8);
  EXPECT_EQ(entries[0].central.compressed_size, data.size());
  EXPECT_EQ(entries[0].central.uncompressed_size, data.size());
}

TEST_F(ZipperTest, EmptyFileAndFolderHaveNoData) {
  std::string empty = dir.Write("prog/empty.txt", "");
  std::filesystem::create_directories(program + "/Sub");
  TZipper zipper;
  Open(zipper);
  zipper.AddMatchingFiles("empty.txt;Sub", kAllAttributes);
  zipper.WriteArchive();
  EXPECT_EQ(CheckWithReaders(archive, {{"empty.txt", empty}, {"Sub/", ""}}), "");
  std::vector<WrittenEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries.size(), 2u);
  for (const WrittenEntry& e : entries) {
    EXPECT_EQ(e.central.method, 0) << e.central.name;
    EXPECT_EQ(e.central.crc32, 0u) << e.central.name;
    EXPECT_EQ(e.central.compressed_size, 0u) << e.central.name;
    EXPECT_EQ(e.central.uncompressed_size, 0u) << e.central.name;
  }
  EXPECT_EQ(entries[0].central.version_needed, 10);
  EXPECT_EQ(entries[1].central.name, "Sub/");
  EXPECT_EQ(entries[1].central.version_needed, 20);
  EXPECT_EQ(entries[1].central.external_attributes & 0x10, 0x10u);
}

TEST_F(ZipperTest, NameWithAccentIsWrittenInTheOemCodePageWithUnicodePath) {
  std::string name = "caf\xC3\xA9.txt";
  std::string source = dir.Write("prog/" + name, Text(300));
  TZipper zipper;
  Open(zipper);
  zipper.AddMatchingFiles("*.txt", kAllAttributes);
  zipper.WriteArchive();
  EXPECT_EQ(CheckWithReaders(archive, {{name, source}}), "");
  std::vector<WrittenEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries.size(), 1u);
  const TZipDirectoryFileHeader& h = entries[0].central;
  EXPECT_EQ(h.name, "caf\x82.txt");
  EXPECT_EQ(h.version_made_by >> 8, 0);
  EXPECT_EQ(h.flags & 0x0800, 0);
  std::string subfield(1, '\x01');
  PutLittle32(subfield, Crc32("caf\x82.txt", 8));
  subfield += name;
  ASSERT_TRUE(h.extra.Find(0x7075));
  EXPECT_EQ(*h.extra.Find(0x7075), subfield);
  TExtraField local(entries[0].local.substr(30 + 8));
  ASSERT_TRUE(local.Find(0x7075));
  EXPECT_EQ(*local.Find(0x7075), subfield);
}

TEST_F(ZipperTest, NothingAddedLeavesAnEmptyFile) {
  TZipper zipper;
  Open(zipper);
  zipper.AddMatchingFiles("nothing-here.*", kAllAttributes);
  zipper.WriteArchive();
  EXPECT_EQ(std::filesystem::file_size(archive), 0u);
}

TEST_F(ZipperTest, UnreadableFilesAreLeftOutAndReported) {
  std::string one = dir.Write(JoinPath("prog", "one.txt"), Text(100));
  std::string two = dir.Write(JoinPath("prog", "two.txt"), Text(200));
  env.failing_opens = {one, two};
  TZipper zipper;
  std::vector<std::string> failed;
  zipper.OnItemFailure = [&](const TZipItem& item, const std::string& reason) {
    failed.push_back(item.StoredName + ": " + reason);
  };
  Open(zipper);
  zipper.AddMatchingFiles("*.txt", kAllAttributes);
  zipper.WriteArchive();
  EXPECT_EQ(failed, (std::vector<std::string>{
                        "one.txt: Cannot open file \"" + one + "\". Permission denied",
                        "two.txt: Cannot open file \"" + two + "\". Permission denied"}));
  // The end record alone: no entries, size 0, offset 0.
  std::string bytes = ReadAll(archive);
  std::string expected;
  PutLittle32(expected, kEndRecordSignature);
  expected.append(18, '\0');
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(CheckWithReaders(archive, {}), "");
  EXPECT_TRUE(zipper.Archive()->Items().empty());
}

TEST_F(ZipperTest, FileThatVanishedBeforeTheWriteIsLeftOut) {
  std::string keep = dir.Write("prog/keep.txt", Text(100));
  std::string gone = dir.Write("prog/gone.txt", Text(100));
  TZipper zipper;
  Open(zipper);
  zipper.AddMatchingFiles("*.txt", kAllAttributes);
  std::filesystem::remove(gone);
  zipper.WriteArchive();
  EXPECT_EQ(CheckWithReaders(archive, {{"keep.txt", keep}}), "");
}

TEST_F(ZipperTest, SecondWriteWithNothingNewLeavesTheFileUntouched) {
  dir.Write("prog/a.txt", Text(100));
  TZipper zipper;
  Open(zipper);
  zipper.AddMatchingFiles("a.txt", kAllAttributes);
  zipper.WriteArchive();
  std::string bytes = ReadAll(archive);
  auto stamp = std::filesystem::last_write_time(archive);
  ASSERT_FALSE(bytes.empty());
  zipper.WriteArchive();
  zipper.AddMatchingFiles("a.txt", kAllAttributes);  // a duplicate changes nothing
  zipper.WriteArchive();
  zipper.SetFileName("");  // closing writes only a changed archive
  EXPECT_EQ(ReadAll(archive), bytes);
  EXPECT_EQ(std::filesystem::last_write_time(archive), stamp);
}

TEST_F(ZipperTest, SecondWriteAddsNewEntriesAfterTheWrittenOnes) {
  std::string a = dir.Write("prog/a.txt", Text(100));
  std::string b = dir.Write("prog/b.txt", Text(200));
  TZipper zipper;
  Open(zipper);
  zipper.AddMatchingFiles("a.txt", kAllAttributes);
  zipper.WriteArchive();
  std::string first_data = ReadEntries(archive).at(0).data;
  zipper.AddMatchingFiles("b.txt", kAllAttributes);
  zipper.WriteArchive();
  EXPECT_EQ(CheckWithReaders(archive, {{"a.txt", a}, {"b.txt", b}}), "");
  EXPECT_EQ(ReadEntries(archive).at(0).data, first_data);
}

TEST_F(ZipperTest, AssigningAnotherFileNameWritesTheOpenArchive) {
  std::string a = dir.Write("prog/a.txt", Text(100));
  TZipper zipper;
  Open(zipper);
  zipper.AddMatchingFiles("a.txt", kAllAttributes);
  zipper.SetFileName("second.zip");
  EXPECT_EQ(CheckWithReaders(archive, {{"a.txt", a}}), "");
  EXPECT_TRUE(std::filesystem::exists(JoinPath(work, "second.zip")));
}

TEST_F(ZipperTest, AutoSaveWritesAfterEveryEntry) {
  std::string a = dir.Write("prog/a.txt", Text(100));
  TZipper zipper;
  zipper.SetAutoSave(true);
  zipper.SetFileName("ORV3BAK.ZIP");
  zipper.SetBaseDirectory(program);
  zipper.AddMatchingFiles("a.txt", kAllAttributes);
  EXPECT_FALSE(zipper.Archive()->Changed());
  EXPECT_EQ(CheckWithReaders(archive, {{"a.txt", a}}), "");
}

TEST_F(ZipperTest, ReplaceOptionTakesTheNewSourceForAListedName) {
  dir.Write("prog/a.txt", Text(100));
  {
    TZipper zipper;
    Open(zipper);
    zipper.AddMatchingFiles("a.txt", kAllAttributes);
  }  // released without writing: the file stays empty
  EXPECT_EQ(std::filesystem::file_size(archive), 0u);
  {
    TZipper zipper;
    Open(zipper);
    zipper.AddMatchingFiles("a.txt", kAllAttributes);
    zipper.WriteArchive();
  }
  std::string newer = dir.Write("prog/a.txt", Text(300));
  TZipper zipper;
  Open(zipper);
  zipper.SetStoreOptions(soRecurse | soReplace);
  zipper.AddMatchingFiles("a.txt", kAllAttributes);
  zipper.WriteArchive();
  EXPECT_EQ(CheckWithReaders(archive, {{"a.txt", newer}}), "");
}

TEST_F(ZipperTest, LargeEntriesPassThroughSwapFilesThatAreDeletedAfterwards) {
  std::string swap = dir / "swap";
  std::filesystem::create_directories(swap);
  std::string text = dir.Write("prog/text.fbk", Text(12 << 20));
  std::string random = dir.Write("prog/random.bin", RandomBytes(20 << 20, 4));
  TZipper zipper;
  Open(zipper);
  zipper.SetTempDirectory(swap);
  zipper.AddMatchingFiles("text.fbk;random.bin", kAllAttributes);
  zipper.WriteArchive();
  EXPECT_EQ(CheckWithReaders(archive, {{"text.fbk", text}, {"random.bin", random}}), "");
  std::vector<WrittenEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].central.method, 8);
  EXPECT_EQ(entries[1].central.method, 0);
  EXPECT_TRUE(std::filesystem::is_empty(swap));
}

TEST_F(ZipperTest, ArchiveBytesDoNotDependOnTheNumberOfCompressionThreads) {
  std::string backup =
      dir.Write("prog/ORVBackup.fbk", Text(3 << 20) + RandomBytes(1 << 20, 9) + Text(1 << 20));
  std::string first_archive;
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    std::filesystem::remove(archive);
    TZipper zipper;
    Open(zipper);
    zipper.SetCompressionThreads(threads);
    zipper.AddMatchingFiles("ORVBackup.fbk", kAllAttributes);
    zipper.WriteArchive();
    zipper.SetFileName("");
    EXPECT_EQ(CheckWithReaders(archive, {{"ORVBackup.fbk", backup}}), "");
    std::string bytes = ReadAll(archive);
    if (first_archive.empty()) first_archive = bytes;
    EXPECT_TRUE(bytes == first_archive);
  }
}

// The backup file is compressed while another thread still writes it in steps; the
// archive must hold the file as it finally is, even when bytes already compressed are
// rewritten before the writer ends, and nothing of it when the writer fails.
TEST_F(ZipperTest, FileStillBeingWrittenIsCompressedAsItGrows) {
  enum Ending { kCompletes, kRewritesTheStart, kFails };
  const Ending endings[] = {kCompletes, kRewritesTheStart, kFails};
  env.real_sleeps = true;
  for (Ending ending : endings) {
    SCOPED_TRACE(int(ending));
    std::filesystem::remove(archive);
    const std::string path = JoinPath(program, "ORVBackup.fbk");
    std::vector<std::string> steps;
    for (int i = 0; i < 6; ++i) steps.push_back(Text(500000 + 1000 * i) + RandomBytes(200000, i));
    dir.Write("prog/ORVBackup.fbk", steps[0]);
    auto growing = std::make_shared<TGrowingFile>(path, 5);

    std::thread producer([&] {
      int64_t written = int64_t(steps[0].size());
      for (size_t i = 1; i < steps.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::ofstream(path, std::ios::binary | std::ios::app) << steps[i];
        written += int64_t(steps[i].size());
      }
      if (ending == kFails) return growing->Finish(false);
      if (ending == kRewritesTheStart) {
        while (growing->BytesRead() < written)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file << "rewritten behind the reader";
      }
      growing->Finish(true);
    });
    TZipper zipper;
    std::vector<std::string> failed;
    zipper.OnItemFailure = [&](const TZipItem& item, const std::string& reason) {
      failed.push_back(item.StoredName + ": " + reason);
    };
    Open(zipper);
    zipper.SetGrowingFile(growing);
    zipper.AddMatchingFiles("ORVBackup.fbk", kAllAttributes);
    zipper.WriteArchive();
    producer.join();
    zipper.SetFileName("");

    if (ending == kFails) {
      EXPECT_EQ(failed, std::vector<std::string>{"ORVBackup.fbk: the producer of the file failed"});
      EXPECT_EQ(CheckWithReaders(archive, {}), "");
    } else {
      EXPECT_TRUE(failed.empty());
      EXPECT_EQ(CheckWithReaders(archive, {{"ORVBackup.fbk", path}}), "");
      std::string whole;
      for (const std::string& step : steps) whole += step;
      EXPECT_EQ(ReadAll(path).size(), whole.size());
    }
  }
}

TEST_F(ZipperTest, SwapFileFailureWhileCompressingDropsTheEntry) {
  std::string swap = dir / "swap";
  std::filesystem::create_directories(swap);
  dir.Write("prog/big.bin", RandomBytes(12 << 20, 5));
  std::string small = dir.Write("prog/small.txt", Text(1000));
  env.file_faults.push_back({"VMS", false, false, false, true});
  TZipper zipper;
  std::vector<std::string> failed;
  zipper.OnItemFailure = [&](const TZipItem& item, const std::string&) {
    failed.push_back(item.StoredName);
  };
  Open(zipper);
  zipper.SetTempDirectory(swap);
  zipper.AddMatchingFiles("big.bin;small.txt", kAllAttributes);
  zipper.WriteArchive();
  EXPECT_EQ(failed, std::vector<std::string>{"big.bin"});
  EXPECT_EQ(CheckWithReaders(archive, {{"small.txt", small}}), "");
  EXPECT_TRUE(std::filesystem::is_empty(swap));
}

TEST_F(ZipperTest, ArchiveThatCannotBeReopenedKeepsItsContent) {
  std::string a = dir.Write("prog/a.txt", Text(100));
  TZipper zipper;
  Open(zipper);
  zipper.AddMatchingFiles("a.txt", kAllAttributes);
  env.failing_opens = {"ORV3BAK.ZIP"};
  try {
    zipper.WriteArchive();
    ADD_FAILURE() << "written without its file";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(error.Message(), "Cannot open file \"" + archive + "\". Permission denied");
  }
  EXPECT_EQ(std::filesystem::file_size(archive), 0u);
  EXPECT_TRUE(zipper.Archive()->Changed());
  env.failing_opens.clear();
  zipper.WriteArchive();
  EXPECT_EQ(CheckWithReaders(archive, {{"a.txt", a}}), "");
}
}  // namespace
}  // namespace orv
