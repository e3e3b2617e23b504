// The Zip64 forms on real archives: 65535 entries, and files above 4 GiB. They take
// minutes and gigabytes of disk, so they run only when ORV_LONG_TESTS=1 is set
// (CTest label "long": ORV_LONG_TESTS=1 ctest -L long); otherwise they are skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/archive_verify.h"
#include "zip/zipper.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

constexpr uint64_t kFourGiB = 4ULL << 30;

class ZipLongTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (env.GetEnvVar("ORV_LONG_TESTS") != "1") GTEST_SKIP() << "set ORV_LONG_TESTS=1 to run";
    saved_cwd = env.CurrentDirectory();
    ASSERT_TRUE(env.ChangeCurrentFolder(dir.path()));
  }
  void TearDown() override {
    if (!saved_cwd.empty()) env.ChangeCurrentFolder(saved_cwd);
  }

  TestEnv env;
  TempFolder dir;
  std::string saved_cwd;
};

// The end of an archive: the last bytes of the file.
std::string Tail(const std::string& path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(-static_cast<std::streamoff>(count), std::ios::end);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  return bytes;
}

// Local header and central header of every entry, read without loading the data.
struct Headers {
  std::vector<TZipDirectoryFileHeader> central;
  std::vector<std::string> local;
};

Headers ReadHeaders(const std::string& path) {
  Headers headers;
  std::ifstream in(path, std::ios::binary);
  std::string end = Tail(path, kEndRecordSize + kZip64LocatorSize + kZip64EndRecordSize);
  const char* record = end.data() + end.size() - kEndRecordSize;
  uint64_t count = GetLittle16(record + 10);
  uint64_t size = GetLittle32(record + 12);
  uint64_t offset = GetLittle32(record + 16);
  if (GetLittle32(end.data()) == kZip64EndRecordSignature) {
    count = GetLittle64(end.data() + 32);
    size = GetLittle64(end.data() + 40);
    offset = GetLittle64(end.data() + 48);
  }
  std::string directory(size, '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(directory.data(), static_cast<std::streamsize>(size));
  std::string_view rest(directory);
  for (uint64_t i = 0; i < count; ++i) {
    TZipDirectoryFileHeader h;
    size_t used = TZipDirectoryFileHeader::Parse(rest, &h);
    if (used == 0) break;
    rest.remove_prefix(used);
    char fixed[kLocalHeaderSize];
    in.seekg(static_cast<std::streamoff>(h.local_header_offset));
    in.read(fixed, sizeof(fixed));
    std::string local(fixed, sizeof(fixed));
    local.resize(kLocalHeaderSize + GetLittle16(fixed + 26) + GetLittle16(fixed + 28));
    in.read(local.data() + kLocalHeaderSize,
            static_cast<std::streamsize>(local.size() - kLocalHeaderSize));
    headers.central.push_back(std::move(h));
    headers.local.push_back(std::move(local));
  }
  return headers;
}

TEST_F(ZipLongTest, Entries65535GiveZip64EndRecords) {
  std::vector<ArchiveMember> members;
  for (int i = 0; i < 65535; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "f/%05d.txt", i);
    members.push_back({name, dir.Write(name, std::to_string(i))});
  }
  TZipper zipper;
  zipper.SetFileName("many.zip");
  zipper.SetBaseDirectory(dir.path());
  zipper.SetStoreOptions(soRecurse);
  zipper.AddMatchingFiles("f/*.txt", kAllAttributes);
  zipper.WriteArchive();
  std::string archive = dir / "many.zip";
  EXPECT_EQ(CheckWithReaders(archive, members), "");

  std::string end = Tail(archive, kZip64EndRecordSize + kZip64LocatorSize + kEndRecordSize);
  EXPECT_EQ(GetLittle32(end.data()), kZip64EndRecordSignature);
  EXPECT_EQ(GetLittle64(end.data() + 32), 65535u);
  const char* locator = end.data() + kZip64EndRecordSize;
  EXPECT_EQ(GetLittle32(locator), kZip64LocatorSignature);
  const char* record = locator + kZip64LocatorSize;
  EXPECT_EQ(GetLittle16(record + 8), 0xFFFF);
  EXPECT_EQ(GetLittle16(record + 10), 0xFFFF);
  uint64_t directory_end = GetLittle64(end.data() + 48) + GetLittle64(end.data() + 40);
  EXPECT_EQ(GetLittle64(locator + 8), directory_end);  // the Zip64 record follows the directory
}

// A sparse file just above 4 GiB with random stretches at both ends.
std::string BigFile(const TempFolder& dir) {
  std::string path = dir / "big.fbk";
  std::mt19937 rng(5);
  std::string random(1 << 20, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  std::ofstream out(path, std::ios::binary);
  out.write(random.data(), static_cast<std::streamsize>(random.size()));
  out.seekp(static_cast<std::streamoff>(kFourGiB + (1 << 20)));
  out.write(random.data(), static_cast<std::streamsize>(random.size()));
  return path;
}

TEST_F(ZipLongTest, DeflatedFileAbove4GiBHasZip64SizesLocallyAndCentrally) {
  std::string big = BigFile(dir);
  uint64_t size = std::filesystem::file_size(big);
  TZipper zipper;
  zipper.SetFileName("big.zip");
  zipper.SetBaseDirectory(dir.path());
  zipper.SetStoreOptions(soRecurse);
  zipper.AddMatchingFiles("big.fbk", kAllAttributes);
  zipper.WriteArchive();
  std::string archive = dir / "big.zip";
  Headers headers = ReadHeaders(archive);
  ASSERT_EQ(headers.central.size(), 1u);
  const TZipDirectoryFileHeader& h = headers.central[0];
  EXPECT_EQ(h.uncompressed_size, size);
  ASSERT_LT(h.compressed_size, 0xFFFFFFFFu);
  EXPECT_EQ(h.method, 8);
  EXPECT_EQ(h.version_needed, 45);
  EXPECT_EQ(h.version_made_by, 0x002D);
  std::string eight;
  PutLittle64(eight, size);
  EXPECT_EQ(*h.extra.Find(kZip64ExtraId), eight);
  const std::string& local = headers.local[0];
  EXPECT_EQ(GetLittle16(local.data() + 4), 45);
  EXPECT_EQ(GetLittle32(local.data() + 18), 0xFFFFFFFFu);
  EXPECT_EQ(GetLittle32(local.data() + 22), 0xFFFFFFFFu);
  std::string sixteen = eight;
  PutLittle64(sixteen, h.compressed_size);
  EXPECT_EQ(*TExtraField(local.substr(kLocalHeaderSize + 7)).Find(kZip64ExtraId), sixteen);
  EXPECT_EQ(CheckWithReaders(archive, {{"big.fbk", big}}), "");
}

TEST_F(ZipLongTest, StoredFileAbove4GiBPutsTheNextLocalHeaderBeyond4GiB) {
  std::string big = BigFile(dir);
  std::string small = dir.Write("small.txt", "after the big one");
  TZipper zipper;
  zipper.SetFileName("stored.zip");
  zipper.SetBaseDirectory(dir.path());
  zipper.SetStoreOptions(soRecurse);
  zipper.SetCompressionMethodToUse(smStored);
  zipper.AddMatchingFiles("big.fbk;small.txt", kAllAttributes);
  zipper.WriteArchive();
  std::string archive = dir / "stored.zip";
  Headers headers = ReadHeaders(archive);
  ASSERT_EQ(headers.central.size(), 2u);
  // The big entry: both sizes in the central Zip64 subfield, the offset 0 is not.
  EXPECT_EQ(headers.central[0].extra.Find(kZip64ExtraId)->size(), 16u);
  // The small entry lies beyond 4 GiB: its central header carries the offset alone,
  // its local header no Zip64 subfield but version 45.
  const TZipDirectoryFileHeader& h = headers.central[1];
  EXPECT_GT(h.local_header_offset, 0xFFFFFFFFu);
  std::string eight;
  PutLittle64(eight, h.local_header_offset);
  EXPECT_EQ(*h.extra.Find(kZip64ExtraId), eight);
  EXPECT_EQ(h.Serialize().substr(42, 4), std::string(4, '\xFF'));
  const std::string& local = headers.local[1];
  EXPECT_EQ(GetLittle16(local.data() + 4), 45);
  EXPECT_EQ(GetLittle16(local.data() + 28), 0);
  EXPECT_EQ(CheckWithReaders(archive, {{"big.fbk", big}, {"small.txt", small}}), "");
}

// Encrypted, the entry above 4 GiB keeps its Zip64 sizes beside the AES subfield in both
// headers, 7z extracts it with the password, and the read-back checks its code.
TEST_F(ZipLongTest, EncryptedFileAbove4GiBIsReadWithThePassword) {
  const std::string password = "long night 4 GiB";
  std::string big = BigFile(dir);
  std::string small = dir.Write("small.txt", "after the big one");
  uint64_t size = std::filesystem::file_size(big);
  TZipper zipper;
  zipper.SetFileName("sealed.zip");
  zipper.SetBaseDirectory(dir.path());
  zipper.SetStoreOptions(soRecurse);
  zipper.SetPassword(password);
  zipper.AddMatchingFiles("big.fbk;small.txt", kAllAttributes);
  zipper.WriteArchive();
  std::string archive = dir / "sealed.zip";
  Headers headers = ReadHeaders(archive);
  ASSERT_EQ(headers.central.size(), 2u);
  const TZipDirectoryFileHeader& h = headers.central[0];
  EXPECT_EQ(h.uncompressed_size, size);
  EXPECT_EQ(h.method, kMethodAes);
  EXPECT_EQ(h.version_needed, kVersionAes);
  EXPECT_TRUE(h.extra.Find(kZip64ExtraId));
  const std::string aes = std::string("\x01\x00", 2) + "AE" + std::string("\x03\x08\x00", 3);
  EXPECT_EQ(*h.extra.Find(kAesExtraId), aes);
  const TExtraField local_extra(headers.local[0].substr(kLocalHeaderSize + 7));
  EXPECT_EQ(local_extra.Find(kZip64ExtraId)->size(), 16u);
  EXPECT_EQ(*local_extra.Find(kAesExtraId), aes);
  EXPECT_EQ(CheckEncryptedWithReaders(archive, password, {{"big.fbk", big}, {"small.txt", small}}),
            "");
  const VerifiedArchive verified = VerifyArchive(archive, "big.fbk", int64_t(size), password);
  EXPECT_EQ(verified.files, 2);
}

}  // namespace
}  // namespace orv
