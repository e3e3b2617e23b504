#include "zip/archive_verify.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/archive_verify_test_support.h"
#include "zip/zipper.h"

namespace orv {
namespace {

// This project's writer packs everything below the test folder's "src" into ORV3BAK.ZIP
// beside it.
void WriteSourceArchive(TestEnv& env, TempFolder& dir) {
  const std::string saved = env.CurrentDirectory();
  ASSERT_TRUE(env.ChangeCurrentFolder(dir.path()));
  {
    TZipper zipper;
    zipper.SetAutoSave(false);
    zipper.SetFileName("ORV3BAK.ZIP");
    zipper.SetBaseDirectory(WithTrailingSeparator(dir / "src"));
    zipper.SetStoreOptions(soRecurse);
    zipper.AddMatchingFiles("*.*", kAllAttributes);
    zipper.WriteArchive();
  }
  env.ChangeCurrentFolder(saved);
}

// This project's own writer, with a backup large enough to be deflated in pieces on
// several threads, a document tree and incompressible data, passes the independent reader.
TEST_F(ArchiveVerifyTest, PassesWhatTheProjectsWriterWrites) {
  const std::string big = InvoiceText(9 << 20);
  dir_.Write("src/ORVBackup.fbk", big);
  ASSERT_NO_FATAL_FAILURE(WriteSourceArchive(env_, dir_));
  VerifiedArchive verified =
      VerifyArchive(dir_ / "ORV3BAK.ZIP", "ORVBackup.fbk", static_cast<int64_t>(big.size()));
  EXPECT_EQ(verified.files, 4);  // the backup, the folder and its two documents
  EXPECT_EQ(verified.bytes, static_cast<int64_t>(big.size()) + 5000 + 70000);
}

// What a sink keeps of each entry: its bytes, and whether it was ended as checked.
class KeepingSink : public ArchiveEntrySink {
 public:
  void BeginEntry(const ArchiveEntryInfo& entry) override { current_ = &kept[entry.name]; }
  void EntryData(const char* data, size_t count) override { current_->bytes.append(data, count); }
  void EndEntry() override { current_->ended = true; }
  struct Kept {
    std::string bytes;
    bool ended = false;
  };
  std::map<std::string, Kept> kept;

 private:
  Kept* current_ = nullptr;
};

// The listing gives the directory's names, sizes and times without reading data, and a
// sink gets every entry of a plain archive, its inflated bytes, each ended once it passed.
TEST_F(ArchiveVerifyTest, ListsEntriesAndHandsEachEntrysBytesToASink) {
  ASSERT_NO_FATAL_FAILURE(WriteSourceArchive(env_, dir_));
  std::unique_ptr<File> file = env_.OpenFile(dir_ / "ORV3BAK.ZIP", OpenMode::kRead);
  ASSERT_TRUE(file);
  std::map<std::string, uint64_t> listed;
  for (const ArchiveEntryInfo& entry : ListArchive(*file)) {
    listed[entry.name] = entry.size;
    EXPECT_FALSE(entry.encrypted);
    EXPECT_EQ(entry.folder, entry.name == "DOCMAN/");
    EXPECT_NE(entry.dos_date, 0) << entry.name;
  }
  EXPECT_EQ(listed, (std::map<std::string, uint64_t>{{"DOCMAN/", 0},
                                                     {"DOCMAN/letter.doc", 5000},
                                                     {"DOCMAN/scan.pdf", 70000},
                                                     {"ORVBackup.fbk", 300000}}));
  KeepingSink sink;
  ArchiveReadOptions options;
  options.sink = &sink;
  ReadArchive(*file, options);
  ASSERT_EQ(sink.kept.size(), 4u);
  EXPECT_EQ(sink.kept["ORVBackup.fbk"].bytes, backup_);
  EXPECT_EQ(sink.kept["DOCMAN/letter.doc"].bytes, InvoiceText(5000));
  EXPECT_EQ(sink.kept["DOCMAN/scan.pdf"].bytes, RandomBytes(70000, 3));
  for (const auto& [name, kept] : sink.kept) EXPECT_TRUE(kept.ended) << name;
}

TEST_F(ArchiveVerifyTest, AnArchiveThatCannotBeOpenedFails) {
  EXPECT_THROW(VerifyArchive(dir_ / "missing.zip", "ORVBackup.fbk", 1), EArchiveVerifyError);
}

}  // namespace
}  // namespace orv
