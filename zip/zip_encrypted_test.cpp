// Archives whose entries are encrypted with a password by the zip format's AES extension:
// read by an outside reader, laid out as the extension says, refused by the read-back
// when a byte or the password is wrong, and never holding the plain bytes on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/archive_verify.h"
#include "zip/zip_test_fixtures.h"
#include "zip/zipper.h"
#include "zip_testing/outside_readers.h"
#include "zip_testing/zip_test_support.h"

namespace orv {
namespace {

constexpr char kPassword[] = "Zwölf Boxkämpfer 2026!";
constexpr char kMarker[] = "PLAINTEXT-MARKER-7f3a9c";

class ZipEncryptedTest : public ZipArchiveFixture {
 protected:
  // Writes name from every file below src, encrypted with password (none when empty).
  void WriteArchive(const std::string& name, const std::string& password,
                    TZipCompressionMethod method = smBestMethod) {
    TZipper zipper;
    zipper.SetFileName(name);
    zipper.SetTempDirectory(dir.path());
    zipper.SetBaseDirectory(WithTrailingSeparator(dir / "src"));
    zipper.SetStoreOptions(soRecurse);
    zipper.SetCompressionMethodToUse(method);
    zipper.SetCompressionThreads(2);
    zipper.SetPassword(password);
    zipper.AddMatchingFiles("*.*", kAllAttributes);
    zipper.WriteArchive();
  }

  // A text that deflates in several pieces, with the marker in it here and there.
  std::string MarkedText(size_t size) {
    std::string text = Text(size);
    for (size_t at = 1000; at + sizeof kMarker < text.size(); at += 300000)
      text.replace(at, sizeof kMarker - 1, kMarker);
    return text;
  }
};

TEST_F(ZipEncryptedTest,
       AnOutsideReaderReadsTheEntriesWithThePasswordAndEachIsLaidOutAsTheExtensionSays) {
  const std::string tiny = dir.Write("src/tiny.txt", "five!");
  const std::string nineteen = dir.Write("src/nineteen.txt", std::string(19, 'n'));
  const std::string twenty = dir.Write("src/twenty.txt", std::string(20, 't'));
  const std::string big = dir.Write("src/ORVBackup.fbk", MarkedText(3 * 1024 * 1024 + 12345));
  const std::string random = dir.Write("src/scan.bin", RandomBytes(200000, 5));
  const std::string empty = dir.Write("src/empty.txt", "");
  const std::string doc = dir.Write("src/DOCMAN/letter.doc", MarkedText(5000));
  WriteArchive("sealed.zip", kPassword);
  const std::string archive = dir / "sealed.zip";

  const std::vector<WrittenEntry> entries = ReadEntries(archive);
  std::vector<ArchiveMember> members;
  for (const WrittenEntry& entry : entries) {
    const std::string& name = entry.central.name;
    members.push_back({name, name.ends_with("/") ? "" : dir / ("src/" + name)});
  }
  EXPECT_EQ(CheckEncryptedWithReaders(archive, kPassword, members), "");
  EXPECT_EQ(ReadAll(archive).find(kMarker), std::string::npos);

  struct Expected {
    const char* name;
    bool encrypted;
    uint16_t vendor_version;
    uint16_t real_method;
  } const expected[] = {
      {"tiny.txt", true, 2, 0},      {"nineteen.txt", true, 2, 8},      {"twenty.txt", true, 1, 8},
      {"ORVBackup.fbk", true, 1, 8}, {"scan.bin", true, 1, 0},          {"empty.txt", false, 0, 0},
      {"DOCMAN/", false, 0, 0},      {"DOCMAN/letter.doc", true, 1, 8},
  };
  std::vector<std::string> salts;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const WrittenEntry& w) { return w.central.name == e.name; });
    ASSERT_NE(found, entries.end());
    const TZipDirectoryFileHeader& central = found->central;
    auto subfield = central.extra.Find(kAesExtraId);
    if (!e.encrypted) {
      EXPECT_FALSE(subfield);
      EXPECT_EQ(central.flags & kFlagEncrypted, 0);
      EXPECT_NE(central.method, kMethodAes);
      continue;
    }
    EXPECT_EQ(central.method, kMethodAes);
    EXPECT_EQ(central.flags & kFlagEncrypted, kFlagEncrypted);
    EXPECT_EQ(central.version_needed, kVersionAes);
    ASSERT_TRUE(subfield);
    std::string data;
    PutLittle16(data, e.vendor_version);
    data += "AE\x03";
    PutLittle16(data, e.real_method);
    EXPECT_EQ(*subfield, data);
    // The local header carries the same subfield.
    EXPECT_NE(found->local.find(std::string("\x01\x99\x07\x00", 4) + data), std::string::npos);
    // Version 2 keeps no CRC-32; version 1 keeps it, and the read-back checks it.
    if (e.vendor_version == 2) {
      EXPECT_EQ(central.crc32, 0u);
    } else {
      EXPECT_NE(central.crc32, 0u);
    }
    EXPECT_GE(found->data.size(), 28u);
    salts.push_back(found->data.substr(0, 16));
  }
  std::sort(salts.begin(), salts.end());
  EXPECT_EQ(std::unique(salts.begin(), salts.end()), salts.end()) << "a salt was used twice";
}

// The read-back takes the password from its caller and hands every entry's inflated
// bytes to a sink; a wrong byte anywhere in an entry's encrypted data or code, a wrong
// password or none at all fails it with the entry's name.
TEST_F(ZipEncryptedTest, TheReadBackRefusesAChangedByteAndAWrongPassword) {
  const std::string big = MarkedText(2 * 1024 * 1024);
  dir.Write("src/ORVBackup.fbk", big);
  dir.Write("src/small.txt", "small");
  WriteArchive("sealed.zip", kPassword);
  const std::string archive = dir / "sealed.zip";
  const std::string good = ReadAll(archive);
  const std::vector<WrittenEntry> entries = ReadEntries(archive);
  ASSERT_EQ(entries[0].central.name, "ORVBackup.fbk");
  const size_t data_start = entries[0].central.local_header_offset + entries[0].local.size();
  const size_t data_size = entries[0].data.size();

  struct Case {
    const char* what;
    size_t offset;  // of the byte changed, in the archive; 0: none
    std::string password;
    std::string message;
  } const cases[] = {
      {"a byte in the middle", data_start + data_size / 2, kPassword,
       "ORVBackup.fbk: authentication code does not match"},
      {"the first encrypted byte", data_start + 18, kPassword,
       "ORVBackup.fbk: authentication code does not match"},
      {"a byte of the code", data_start + data_size - 1, kPassword,
       "ORVBackup.fbk: authentication code does not match"},
      {"the password check value", data_start + 16, kPassword,
       "ORVBackup.fbk: the password does not match"},
      {"a wrong password", 0, "zwölf boxkämpfer 2026!",
       "ORVBackup.fbk: the password does not match"},
      {"no password", 0, "", "ORVBackup.fbk: encrypted, and no password was given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    if (c.offset != 0) bytes[c.offset] ^= 0x20;
    const std::string spoilt = dir.Write("spoilt.zip", bytes);
    try {
      VerifyArchive(spoilt, "ORVBackup.fbk", int64_t(big.size()), c.password);
      ADD_FAILURE() << "passed";
    } catch (const EArchiveVerifyError& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
  }

  // The good archive: every entry handed over whole, in order.
  struct Collect : ArchiveEntrySink {
    std::vector<std::string> names, contents;
    int ended = 0;
    void BeginEntry(const ArchiveEntryInfo& entry) override {
      names.push_back(entry.name);
      contents.emplace_back();
      EXPECT_TRUE(entry.encrypted);
    }
    void EntryData(const char* data, size_t count) override { contents.back().append(data, count); }
    void EndEntry() override { ++ended; }
  } sink;
  std::string reason;
  auto file = env.OpenFile(archive, OpenMode::kRead, &reason);
  ASSERT_TRUE(file) << reason;
  ArchiveReadOptions options;
  options.password = kPassword;
  options.sink = &sink;
  const VerifiedArchive verified = ReadArchive(*file, options);
  EXPECT_EQ(verified.files, 2);
  EXPECT_EQ(sink.names, (std::vector<std::string>{"ORVBackup.fbk", "small.txt"}));
  EXPECT_EQ(sink.contents, (std::vector<std::string>{big, "small"}));
  EXPECT_EQ(sink.ended, 2);
}

// The staging buffer's swap file, which lies in the temporary folder while the archive
// is written, holds the encrypted bytes only. It is read as it stands just before it
// is put in place as the archive; written without a password, the same check finds the
// marker there, so the check can see plain bytes.
TEST_F(ZipEncryptedTest, TheSwapFileHoldsNoPlainBytes) {
  // Stored, so that the plain form would hold the marker as it is; larger than the
  // buffer's memory, so that pages go to the swap file while the entry is written.
  dir.Write("src/ORVBackup.fbk", MarkedText(12 * 1024 * 1024));
  for (const std::string& password : {std::string(), std::string(kPassword)}) {
    SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
    int seen = 0;
    bool marker_found = false;
    env.before_rename = [&](const std::string& from, const std::string&) {
      if (FileNameOf(from).rfind(".VMS", 0) != 0) return;
      ++seen;
      marker_found = FileContents(from).find(kMarker) != std::string::npos;
    };
    std::filesystem::remove(dir / "swap.zip");
    WriteArchive("swap.zip", password, smStored);
    env.before_rename = nullptr;
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(marker_found, password.empty());
    EXPECT_EQ(ReadAll(dir / "swap.zip").find(kMarker) == std::string::npos, !password.empty());
  }
}

}  // namespace
}  // namespace orv
