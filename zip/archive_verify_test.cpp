#include "zip/archive_verify.h"

#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/archive_verify_test_support.h"
#include "zip/zipper.h"

namespace orv {
namespace {

// This project's own writer, with a backup large enough to be deflated in pieces on
// several threads, a document tree and incompressible data, passes the independent reader.
TEST_F(ArchiveVerifyTest, PassesWhatTheProjectsWriterWrites) {
  const std::string big = InvoiceText(9 << 20);
  dir_.Write("src/ORVBackup.fbk", big);
  const std::string saved = env_.CurrentDirectory();
  ASSERT_TRUE(env_.ChangeCurrentFolder(dir_.path()));
  {
    TZipper zipper;
    zipper.SetAutoSave(false);
    zipper.SetFileName("ORV3BAK.ZIP");
    zipper.SetBaseDirectory(WithTrailingSeparator(dir_ / "src"));
    zipper.SetStoreOptions(soRecurse);
    zipper.AddMatchingFiles("*.*", kAllAttributes);
    zipper.WriteArchive();
  }
  env_.ChangeCurrentFolder(saved);
  VerifiedArchive verified =
      VerifyArchive(dir_ / "ORV3BAK.ZIP", "ORVBackup.fbk", static_cast<int64_t>(big.size()));
  EXPECT_EQ(verified.files, 4);  // the backup, the folder and its two documents
  EXPECT_EQ(verified.bytes, static_cast<int64_t>(big.size()) + 5000 + 70000);
}

TEST_F(ArchiveVerifyTest, AnArchiveThatCannotBeOpenedFails) {
  EXPECT_THROW(VerifyArchive(dir_ / "missing.zip", "ORVBackup.fbk", 1), EArchiveVerifyError);
}

}  // namespace
}  // namespace orv
