// The encoder over a benchmark corpus (bench/make_corpus.sh): backups of databases of
// different kinds, plain text and an already compressed file. Every input, archived as
// the console program archives it, must pass the outside readers and zlib's inflate,
// give the same bytes for any number of threads, and each deflation option must give a
// stream at least as small as the faster option below it. The corpus takes minutes to
// compress, so the tests run only when ORV_CORPUS_FOLDER names the corpus's folder
// (CTest label "long": ORV_CORPUS_FOLDER=/var/tmp/corpus ctest -L long); otherwise
// they are skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deflate/deflate_pieces.h"
#include "deflate/test_streams.h"
#include "platform/test_env.h"
#include "zip/archive_verify.h"
#include "zip/file_stream.h"
#include "zip/zipper.h"
#include "zip_testing/outside_readers.h"

namespace orv {
namespace {

class ZipCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = env.GetEnvVar("ORV_CORPUS_FOLDER");
    if (folder.empty()) GTEST_SKIP() << "set ORV_CORPUS_FOLDER to the corpus's folder to run";
    std::vector<FileInfo> entries;
    ASSERT_TRUE(env.ListDirectory(folder, &entries)) << folder;
    for (const FileInfo& entry : entries) {
      if (!(entry.attributes & kAttrDirectory) && !entry.is_symlink) inputs.push_back(entry);
    }
    ASSERT_FALSE(inputs.empty()) << "no input in " << folder;
  }

  // The archive of one input as the console program writes it, with threads threads.
  std::string Archive(const FileInfo& input, int threads) {
    std::string archive = dir.path() + "/" + input.name + "." + std::to_string(threads) + ".zip";
    TZipper zipper;
    zipper.SetFileName(archive);
    zipper.SetBaseDirectory(folder);
    zipper.SetStoreOptions(soRecurse);
    zipper.SetCompressionMethodToUse(smBestMethod);
    zipper.SetDeflationOption(doNormal);
    zipper.SetCompressionThreads(threads);
    zipper.AddMatchingFiles(input.name, kAllAttributes);
    zipper.WriteArchive();
    return archive;
  }

  int64_t DeflatedSize(const FileInfo& input, TDeflationOption option) {
    std::string reason;
    auto file = env.OpenFile(folder + "/" + input.name, OpenMode::kRead, &reason);
    EXPECT_TRUE(file) << reason;
    if (!file) return -1;
    FileStream source(std::move(file));
    CountingStream target;
    DeflateInPieces(source, target, option, 0);
    return target.Size();
  }

  TestEnv env;
  TempFolder dir;
  std::string folder;
  std::vector<FileInfo> inputs;
};

TEST_F(ZipCorpusTest, EveryInputPassesTheReadersAndZlibWithTheSameBytesForAnyThreadCount) {
  for (const FileInfo& input : inputs) {
    SCOPED_TRACE(input.name);
    std::string archive = Archive(input, 2);
    EXPECT_EQ(CheckWithReaders(archive, {{input.name, folder + "/" + input.name}}), "");
    VerifiedArchive verified = VerifyArchive(archive, input.name, input.size);
    EXPECT_EQ(verified.files, 1);
    EXPECT_EQ(verified.bytes, input.size);
    const std::string bytes = FileContents(archive);
    for (int threads : {1, 3}) {
      std::string other = Archive(input, threads);
      EXPECT_TRUE(FileContents(other) == bytes) << threads << " threads";
      env.RemoveFile(other);
    }
    env.RemoveFile(archive);
  }
}

TEST_F(ZipCorpusTest, EachOptionIsAtLeastAsSmallAsTheFasterOneBelowIt) {
  for (const FileInfo& input : inputs) {
    SCOPED_TRACE(input.name);
    const int64_t maximum = DeflatedSize(input, doMaximum);
    const int64_t normal = DeflatedSize(input, doNormal);
    const int64_t fast = DeflatedSize(input, doFast);
    const int64_t super_fast = DeflatedSize(input, doSuperFast);
    EXPECT_LE(maximum, normal);
    EXPECT_LE(normal, fast);
    EXPECT_LE(fast, super_fast);
  }
}

}  // namespace
}  // namespace orv
