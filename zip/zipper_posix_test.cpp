// The zipper where Linux decides: documents of every kind (special files, links, trees
// deeper than the path limit), sources swapped by links, archives left by the zip tool and
// Python's zipfile, swap files on a volume of their own and their modes, a full disk.
// Linux only.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <thread>

#include "crc32/crc32.h"
#include "platform/path.h"
#include "platform/test_env.h"
#include "platform/test_mount.h"
#include "zip/zip_test_fixtures.h"
#include "zip/zipper.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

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

class ZipperPosixTest : public ZipperFixture {};

TEST_F(ZipperPosixTest, ConsoleRunPacksBackupAndDocumentTree) {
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

// Documents as anyone may leave them: special files and links are left out and reported,
// a link inside stands for its target, and a second name of the archive file is never
// added. No source may make the run wait.
TEST_F(ZipperPosixTest, DocumentsOfEveryKindAreArchivedOrReportedWithoutWaiting) {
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
TEST_F(ZipperPosixTest, TreeDeeperThanThePathLimitIsArchivedWhole) {
  const std::string level(200, 'd');
  int code = -1;
  ASSERT_NO_FATAL_FAILURE(MakeTreeDeeperThanThePathLimit(env, program, level, Text(5000)));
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
TEST_F(ZipperPosixTest, SourceSwappedAfterTheSearchIsLeftOutWithoutWaiting) {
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

TEST_F(ZipperPosixTest, LeftoverArchiveKeepsItsEntriesFirstByteForByte) {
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
TEST_F(ZipperPosixTest, CarriedOverEntryWithDataDescriptorKeepsIt) {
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

// A new archive whose image spilled into a swap file on its own volume takes that file
// as it is; from another volume the image is copied into the archive's file.
TEST_F(ZipperPosixTest, ANewArchiveTakesItsImagesSwapFileWhereTheyShareAVolume) {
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
TEST_F(ZipperPosixTest, AFileSwappedInForTheSwapFileOnItsWayIsNoArchive) {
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

TEST_F(ZipperPosixTest, FullDiskDuringTheFinalCopyIsAWriteError) {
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
