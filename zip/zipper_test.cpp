#include "zip/zipper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <thread>

#include "crc32/crc32.h"
#include "deflate/deflate.h"
#include "platform/path.h"
#include "platform/test_env.h"
#include "platform/test_mount.h"
#include "zip/growing_file.h"
#include "zip/virtual_memory_stream.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

std::string Text(size_t size) {
  std::string text;
  while (text.size() < size) text += "The quick brown fox jumps over the lazy dog. 0123456789\r\n";
  return text.substr(0, size);
}

// Runs work on a thread of its own and tells whether it ended within 20 seconds. When
// it did not, pipe is opened from this side until the work ends, so that a reader
// waiting on it goes on and the suite does not hang.
bool EndsInTime(const std::string& pipe, const std::function<void()>& work) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
    done.get();
    return true;
  }
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    Env::Default()->OpenFile(pipe, OpenMode::kReadWrite);  // opening both ends never waits
  done.get();
  return false;
}

// Makes a special file with the system's own tools: "pipe", "socket" or "char".
void MakeSpecial(Env& env, const std::string& kind, const std::string& path) {
  std::string command = kind == "pipe"     ? "mkfifo '" + path + "'"
                        : kind == "socket" ? "python3 -c 'import socket,sys; "
                                             "socket.socket(socket.AF_UNIX).bind(sys.argv[1])' '" +
                                                 path + "'"
                                           : "mknod '" + path + "' c 1 3";
  int code = -1;
  ASSERT_TRUE(env.RunProcess({"sh", "-c", "cd / && " + command}, &code)) << command;
  ASSERT_EQ(code, 0) << command;
}

// An archive folder as the console uses it: the program's folder holds the sources,
// the archive is made in another current directory.
class ZipperTest : public ::testing::Test {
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
    zipper.SetBaseDirectory(program + "/");
    zipper.SetStoreOptions(soRecurse);
  }

  TestEnv env;
  TempFolder dir;
  std::string program, work, archive, saved_cwd;
};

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

TEST_F(ZipperTest, ConsoleRunPacksBackupAndDocumentTree) {
  std::string backup = dir.Write("prog/ORVBackup.fbk", Text(1000));
  std::string old_backup = dir.Write("prog/Old/ORVBackup.fbk", Text(5000));
  std::string docs = dir / "data/DOCMAN";
  std::string b = dir.Write("data/DOCMAN/b.doc", Text(3000));
  std::string a = dir.Write("data/DOCMAN/Letters/a.pdf", RandomBytes(20000, 1));
  std::string hidden = dir.Write("data/DOCMAN/.hidden", "secret");
  std::filesystem::create_directories(docs + "/Empty");

  TZipper zipper;
  Open(zipper);
  EXPECT_EQ(std::filesystem::file_size(archive), 0u);  // created at once
  zipper.AddMatchingFiles("ORVBackup.fbk", kAllAttributes);
  zipper.AddMatchingFiles(docs + "/*.*", kAllAttributes);
  EXPECT_EQ(std::filesystem::file_size(archive), 0u);  // nothing written yet
  zipper.WriteArchive();
  EXPECT_EQ(env.CurrentDirectory(), work);

  std::string stored_docs = docs.substr(1) + "/";  // without the leading "/"
  EXPECT_EQ(CheckWithReaders(archive, {{"ORVBackup.fbk", backup},
                                       {"Old/ORVBackup.fbk", old_backup},
                                       {stored_docs + ".hidden", hidden},
                                       {stored_docs + "b.doc", b},
                                       {stored_docs + "Empty/", ""},
                                       {stored_docs + "Letters/", ""},
                                       {stored_docs + "Letters/a.pdf", a}}),
            "");

  std::vector<WrittenEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries.size(), 7u);
  const TZipDirectoryFileHeader& first = entries[0].central;
  EXPECT_EQ(GetLittle16(entries[0].local.data() + 4), 20);  // version needed
  EXPECT_EQ(GetLittle16(entries[0].local.data() + 6), 0);   // flags
  EXPECT_EQ(GetLittle16(entries[0].local.data() + 8), 8);   // deflated
  EXPECT_EQ(first.version_made_by, 0x0014);
  EXPECT_TRUE(first.extra.empty());
  EXPECT_EQ(entries[0].local.size(), 30u + 13u);  // no local extra field either
  EXPECT_EQ(first.external_attributes, 0x20u);
  EXPECT_LT(first.compressed_size, 1000u);
  EXPECT_EQ(first.crc32, Crc32(Text(1000).data(), 1000));
  // The hidden file keeps its attribute word.
  EXPECT_EQ(entries[2].central.external_attributes, 0x22u);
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
  std::string one = dir.Write("prog/one.txt", Text(100));
  std::string two = dir.Write("prog/two.txt", Text(200));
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

// Documents as anyone may leave them: special files and links are left out and reported,
// a link inside stands for its target, and a second name of the archive file is never
// added. No source may make the run wait.
TEST_F(ZipperTest, DocumentsOfEveryKindAreArchivedOrReportedWithoutWaiting) {
  std::string backup = dir.Write("prog/ORVBackup.fbk", Text(1000));
  std::string docs = dir / "data/DOCMAN";
  std::string a = dir.Write("data/DOCMAN/a.txt", Text(300));
  dir.Write("secret.txt", "nobody's business");
  MakeSpecial(env, "pipe", docs + "/fifo");
  MakeSpecial(env, "socket", docs + "/sock");
  MakeSpecial(env, "char", docs + "/null");
  std::filesystem::create_symlink("a.txt", docs + "/in-link.txt");
  std::filesystem::create_symlink(dir / "secret.txt", docs + "/out-link.txt");

  TZipper zipper;
  std::vector<std::string> failed;
  zipper.OnItemFailure = [&](const TZipItem& item, const std::string& reason) {
    failed.push_back(item.SourcePath + ": " + reason);
  };
  Open(zipper);
  std::filesystem::create_hard_link(archive, docs + "/archive-too.zip");
  EXPECT_TRUE(EndsInTime(docs + "/fifo", [&] {
    zipper.AddMatchingFiles("ORVBackup.fbk", kAllAttributes);
    zipper.AddMatchingFiles(docs + "/*.*", kAllAttributes);
    zipper.WriteArchive();
  })) << "the run waited on the named pipe";

  EXPECT_EQ(failed,
            (std::vector<std::string>{docs + "/fifo: not a regular file (named pipe)",
                                      docs + "/null: not a regular file (character device)",
                                      docs + "/out-link.txt: a link that points outside " + docs,
                                      docs + "/sock: not a regular file (socket)"}));
  std::string stored = docs.substr(1) + "/";
  EXPECT_EQ(
      CheckWithReaders(
          archive, {{"ORVBackup.fbk", backup}, {stored + "a.txt", a}, {stored + "in-link.txt", a}}),
      "");
}

// Sources whose full path is longer than the system's path limit are archived all the
// same. (The base folder is deep too, so that the stored names stay within what the
// readers print.)
TEST_F(ZipperTest, TreeDeeperThanThePathLimitIsArchivedWhole) {
  const std::string level(200, 'd');
  int code = -1;
  // Made one level at a time relative to the last, as no full path reaches the bottom.
  ASSERT_TRUE(env.RunProcess({"python3", "-c",
                              "import os, sys\n"
                              "os.chdir(sys.argv[1])\n"
                              "for _ in range(22):\n"
                              "    os.mkdir(sys.argv[2])\n"
                              "    os.chdir(sys.argv[2])\n"
                              "open('deep.txt', 'w').write(sys.argv[3])\n",
                              program, level, Text(5000)},
                             &code));
  ASSERT_EQ(code, 0);
  std::string deep_copy = dir.Write("deep-copy.txt", Text(5000));  // readable by short path
  std::string base = program;
  for (int i = 0; i < 10; ++i) base += "/" + level;

  TZipper zipper;
  std::vector<std::string> failed;
  zipper.OnItemFailure = [&](const TZipItem& item, const std::string& reason) {
    failed.push_back(item.SourcePath + ": " + reason);
  };
  Open(zipper);
  zipper.SetBaseDirectory(base);
  zipper.AddMatchingFiles("*.*", kAllAttributes);
  zipper.WriteArchive();

  EXPECT_TRUE(failed.empty()) << failed.front();
  std::vector<ArchiveMember> members;
  std::string folder;
  for (int i = 10; i < 22; ++i) {
    folder += level + "/";
    members.push_back({folder, ""});
  }
  members.push_back({folder + "deep.txt", deep_copy});
  ASSERT_GT(base.size() + members.back().name.size(), 4096u);
  EXPECT_EQ(CheckWithReaders(archive, members), "");
  EXPECT_TRUE(env.RunProcess({"rm", "-rf", program + "/" + level}, &code));
}

// A source swapped after the search for what may not be read is left out at the write.
TEST_F(ZipperTest, SourceSwappedAfterTheSearchIsLeftOutWithoutWaiting) {
  struct Case {
    const char* swap;
    const char* reason;
  } cases[] = {
      {"pipe", "not a regular file (named pipe)"},
      {"link", "not a regular file (symbolic link)"},
  };
  for (const Case& c : cases) {
    std::string keep = dir.Write("prog/keep.txt", Text(100));
    std::string swapped = dir.Write("prog/swapped.txt", Text(100));
    dir.Write("secret.txt", "nobody's business");
    TZipper zipper;
    std::vector<std::string> failed;
    zipper.OnItemFailure = [&](const TZipItem& item, const std::string& reason) {
      failed.push_back(item.SourcePath + ": " + reason);
    };
    Open(zipper);
    zipper.AddMatchingFiles("*.txt", kAllAttributes);
    std::filesystem::remove(swapped);
    if (std::string(c.swap) == "pipe")
      MakeSpecial(env, "pipe", swapped);
    else
      std::filesystem::create_symlink(dir / "secret.txt", swapped);
    EXPECT_TRUE(EndsInTime(swapped, [&] { zipper.WriteArchive(); })) << c.swap;
    EXPECT_EQ(failed, std::vector<std::string>{"" + swapped + ": Cannot open file \"" + swapped +
                                               "\". " + c.reason})
        << c.swap;
    EXPECT_EQ(CheckWithReaders(archive, {{"keep.txt", keep}}), "") << c.swap;
    zipper.SetFileName("");
    std::filesystem::remove(swapped);
    std::filesystem::remove(archive);
  }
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
  EXPECT_TRUE(std::filesystem::exists(work + "/second.zip"));
}

TEST_F(ZipperTest, LeftoverArchiveKeepsItsEntriesFirstByteForByte) {
  // An archive of the same name left by an earlier run, made by another writer.
  std::string old_a = dir.Write("old/a.txt", Text(4000));
  std::string old_b = dir.Write("old/B.txt", RandomBytes(3000, 3));
  int code = -1;
  ASSERT_TRUE(env.RunProcess(
      {"sh", "-c", "cd '" + dir / "old" + "' && zip -q -X '" + archive + "' a.txt B.txt"}, &code));
  ASSERT_EQ(code, 0);
  std::vector<WrittenEntry> before = ReadEntries(archive);
  ASSERT_EQ(before.size(), 2u);

  dir.Write("prog/a.txt", Text(10));  // the same stored name: not added, the old data stays
  std::string b = dir.Write("prog/b.txt", Text(20));  // differs in case only: an entry of its own
  std::string c = dir.Write("prog/c.txt", Text(700));
  TZipper zipper;
  std::vector<std::string> duplicates;
  zipper.OnDuplicate = [&](const std::string& name, const std::string&) {
    duplicates.push_back(name);
  };
  Open(zipper);
  ASSERT_EQ(zipper.Archive()->Items().size(), 2u);
  zipper.AddMatchingFiles("a.txt;b.txt;c.txt", kAllAttributes);
  EXPECT_EQ(duplicates, std::vector<std::string>{"a.txt"});
  zipper.WriteArchive();

  EXPECT_EQ(
      CheckWithReaders(archive, {{"a.txt", old_a}, {"B.txt", old_b}, {"b.txt", b}, {"c.txt", c}}),
      "");
  std::vector<WrittenEntry> after = ReadEntries(archive);
  ASSERT_EQ(after.size(), 4u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(after[i].data, before[i].data) << i;
    EXPECT_EQ(after[i].central.crc32, before[i].central.crc32) << i;
    EXPECT_EQ(after[i].central.external_attributes, before[i].central.external_attributes) << i;
    EXPECT_EQ(after[i].central.version_made_by, before[i].central.version_made_by) << i;
  }
}

// An entry whose flags say that a data descriptor follows its data keeps one when it is
// carried over, deflated or stored; without it the readers find the entry overlapping
// the next one.
TEST_F(ZipperTest, CarriedOverEntryWithDataDescriptorKeepsIt) {
  struct Case {
    const char* what;
    const char* command;  // run in the folder of b.txt; writes the archive to its output
    const char* name;     // the carried entry's name
    uint16_t method;
  } cases[] = {
      // Written to a pipe, neither writer can go back and both use a data descriptor.
      {"deflated by the zip tool", "cat b.txt | zip -q -X - -", "-", kMethodDeflated},
      {"stored by Python's zipfile",
       "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.stdout.buffer, 'w', "
       "zipfile.ZIP_STORED); z.writestr(zipfile.ZipInfo('b.txt', (2020, 1, 2, 3, 4, 6)), "
       "open('b.txt', 'rb').read()); z.close()\"",
       "b.txt", kMethodStored},
  };
  std::string old_b = dir.Write("old/b.txt", Text(5000));
  std::string c = dir.Write("prog/c.txt", Text(700));
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::filesystem::remove(archive);
    int code = -1;
    ASSERT_TRUE(env.RunProcess(
        {"sh", "-c", "cd '" + dir / "old" + "' && " + test.command + " | cat > '" + archive + "'"},
        &code));
    ASSERT_EQ(code, 0);
    std::vector<WrittenEntry> before = ReadEntries(archive);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].central.flags & kFlagDataDescriptor, kFlagDataDescriptor);
    ASSERT_EQ(before[0].central.method, test.method);
    {
      TZipper zipper;
      Open(zipper);
      zipper.AddMatchingFiles("c.txt", kAllAttributes);
      zipper.WriteArchive();
    }
    EXPECT_EQ(CheckWithReaders(archive, {{test.name, old_b}, {"c.txt", c}}), "");
    std::vector<WrittenEntry> after = ReadEntries(archive);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].data, before[0].data);
    EXPECT_EQ(after[0].central.flags, before[0].central.flags);
    EXPECT_EQ(after[0].central.method, test.method);
    // The descriptor follows the data: signature, CRC-32 and both sizes in 4 bytes each.
    std::string bytes = ReadAll(archive);
    size_t descriptor =
        after[0].central.local_header_offset + after[0].local.size() + after[0].data.size();
    ASSERT_LE(descriptor + 16, bytes.size());
    EXPECT_EQ(GetLittle32(bytes.data() + descriptor), kDataDescriptorSignature);
    EXPECT_EQ(GetLittle32(bytes.data() + descriptor + 4), before[0].central.crc32);
    EXPECT_EQ(GetLittle32(bytes.data() + descriptor + 8), before[0].central.compressed_size);
    EXPECT_EQ(GetLittle32(bytes.data() + descriptor + 12), before[0].central.uncompressed_size);
    EXPECT_EQ(after[1].central.local_header_offset, descriptor + 16);
  }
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

// A new archive whose image spilled into a swap file on its own volume takes that file
// as it is; from another volume the image is copied into the archive's file.
TEST_F(ZipperTest, ANewArchiveTakesItsImagesSwapFileWhereTheyShareAVolume) {
  std::string random = dir.Write("prog/random.bin", RandomBytes(12 << 20, 7));
  for (bool same_volume : {true, false}) {
    SCOPED_TRACE(same_volume);
    std::filesystem::remove(archive);
    TempFolder swap;
    std::unique_ptr<TestMount> volume;
    if (!same_volume) {
      std::string reason;
      volume = TestMount::Tmpfs(swap.path(), 64 << 20, &reason);
      if (!volume) GTEST_SKIP() << "cannot mount a volume: " << reason;
    }
    TZipper zipper;
    Open(zipper);
    zipper.SetTempDirectory(swap.path());
    FileInfo made;
    ASSERT_TRUE(env.GetFileInfo(archive, &made));
    zipper.AddMatchingFiles("random.bin", kAllAttributes);
    zipper.WriteArchive();
    FileInfo written;
    ASSERT_TRUE(env.GetFileInfo(archive, &written));
    EXPECT_EQ(written.identity != made.identity, same_volume);
    EXPECT_EQ(written.permissions, 0600u);
    EXPECT_EQ(CheckWithReaders(archive, {{"random.bin", random}}), "");
    EXPECT_TRUE(std::filesystem::is_empty(swap.path()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work),
                            std::filesystem::directory_iterator()),
              1);
  }
}

// Another account's file put under the new name before it replaces the archive's: the
// write fails rather than take that file for the archive.
TEST_F(ZipperTest, AFileSwappedInForTheSwapFileOnItsWayIsNoArchive) {
  dir.Write("prog/random.bin", RandomBytes(12 << 20, 8));
  TempFolder swap;
  TZipper zipper;
  Open(zipper);
  zipper.SetTempDirectory(swap.path());
  zipper.AddMatchingFiles("random.bin", kAllAttributes);
  env.before_rename = [](const std::string& from, const std::string&) {
    std::filesystem::remove(from);
    std::ofstream(from) << "not an archive";
  };
  try {
    zipper.WriteArchive();
    ADD_FAILURE() << "a swapped-in file was taken for the archive";
  } catch (const EWriteError& error) {
    EXPECT_EQ(error.Message(),
              "Stream write error: " + archive + " was replaced while it was written");
  }
  EXPECT_TRUE(zipper.Archive()->Changed());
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
    const std::string path = dir / "prog/ORVBackup.fbk";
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

TEST_F(ZipperTest, FullDiskDuringTheFinalCopyIsAWriteError) {
  std::string small_disk = dir / "small";
  std::filesystem::create_directories(small_disk);
  std::string reason;
  auto mount = TestMount::Tmpfs(small_disk, 64 * 1024, &reason);
  if (!mount) GTEST_SKIP() << "cannot mount a small disk: " << reason;
  dir.Write("prog/random.bin", RandomBytes(200 * 1024, 6));
  ASSERT_TRUE(env.ChangeCurrentFolder(small_disk));
  {
    TZipper zipper;
    Open(zipper);
    zipper.AddMatchingFiles("random.bin", kAllAttributes);
    try {
      zipper.WriteArchive();
      ADD_FAILURE() << "a full disk went unnoticed";
    } catch (const EWriteError& error) {
      EXPECT_EQ(error.Message(), "Stream write error: No space left on device");
    }
    EXPECT_TRUE(zipper.Archive()->Changed());
  }
  ASSERT_TRUE(env.ChangeCurrentFolder(work));
}

}  // namespace
}  // namespace orv
