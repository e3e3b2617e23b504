#include "zip/zip_records.h"

#include <gtest/gtest.h>

#include "crc32/crc32.h"
#include "platform/test_env.h"
#include "zip/dos_time.h"
#include "zip/zip_errors.h"
#include "zip/zip_names.h"

namespace orv {
namespace {

std::string Subfield(uint16_t id, const std::string& data) {
  std::string out;
  PutLittle16(out, id);
  PutLittle16(out, static_cast<uint16_t>(data.size()));
  return out + data;
}

TEST(ExtraFieldTest, PutOverwritesInPlaceOnlyWhenTheSizeMatches) {
  TExtraField extra(Subfield(0x0001, "AAAAAAAA") + Subfield(0x7075, "xyz"));
  extra.Put(0x0001, "BBBBBBBB");
  EXPECT_EQ(extra.bytes(), Subfield(0x0001, "BBBBBBBB") + Subfield(0x7075, "xyz"));
  // Another size: every subfield of that ID goes, the new one is appended.
  extra.Put(0x0001, "CCCCCCCCCCCCCCCC");
  EXPECT_EQ(extra.bytes(), Subfield(0x7075, "xyz") + Subfield(0x0001, "CCCCCCCCCCCCCCCC"));
  extra.Remove(0x7075);
  EXPECT_EQ(extra.bytes(), Subfield(0x0001, "CCCCCCCCCCCCCCCC"));
  EXPECT_FALSE(extra.Find(0x7075));
  EXPECT_EQ(*extra.Find(0x0001), "CCCCCCCCCCCCCCCC");
}

TZipDirectoryFileHeader FileHeader(uint64_t compressed, uint64_t uncompressed, uint64_t offset) {
  TZipDirectoryFileHeader h;
  h.name = "big.bin";
  h.method = kMethodDeflated;
  h.compressed_size = compressed;
  h.uncompressed_size = uncompressed;
  h.local_header_offset = offset;
  h.ApplyZip64AndVersion();
  return h;
}

TEST(ZipRecordsTest, FileOfFourGibibytesGetsLocalAndCentralZip64Subfields) {
  const uint64_t kBig = 0x100000010ULL, kSmall = 0x12345678;
  TZipDirectoryFileHeader h = FileHeader(kSmall, kBig, 0);
  EXPECT_EQ(h.version_needed, 45);
  std::string central = h.Serialize();
  EXPECT_EQ(GetLittle32(central.data() + 20), kSmall);       // compressed: the real value
  EXPECT_EQ(GetLittle32(central.data() + 24), 0xFFFFFFFFu);  // uncompressed: clamped
  // The central subfield holds the uncompressed size alone.
  std::string eight;
  PutLittle64(eight, kBig);
  EXPECT_EQ(central.substr(46 + 7), Subfield(0x0001, eight));

  std::string local = TZipLocalFileHeader::Serialize(h, TExtraField());
  EXPECT_EQ(GetLittle16(local.data() + 4), 45);
  EXPECT_EQ(GetLittle32(local.data() + 18), 0xFFFFFFFFu);
  EXPECT_EQ(GetLittle32(local.data() + 22), 0xFFFFFFFFu);
  std::string sixteen;
  PutLittle64(sixteen, kBig);
  PutLittle64(sixteen, kSmall);
  EXPECT_EQ(local.substr(30 + 7), Subfield(0x0001, sixteen));

  TZipDirectoryFileHeader parsed;
  ASSERT_EQ(TZipDirectoryFileHeader::Parse(central, &parsed), central.size());
  EXPECT_EQ(parsed.uncompressed_size, kBig);
  EXPECT_EQ(parsed.compressed_size, kSmall);
}

TEST(ZipRecordsTest, FarLocalHeaderPutsZip64IntoTheCentralHeaderOnly) {
  const uint64_t kOffset = 0xFFFFFFFFULL;  // the maximum value itself already overflows
  TZipDirectoryFileHeader h = FileHeader(100, 200, kOffset);
  std::string central = h.Serialize();
  EXPECT_EQ(GetLittle32(central.data() + 42), 0xFFFFFFFFu);
  std::string eight;
  PutLittle64(eight, kOffset);
  EXPECT_EQ(central.substr(46 + 7), Subfield(0x0001, eight));
  std::string local = TZipLocalFileHeader::Serialize(h, TExtraField());
  EXPECT_EQ(GetLittle16(local.data() + 4), 45);
  EXPECT_EQ(GetLittle32(local.data() + 18), 100u);
  EXPECT_EQ(GetLittle16(local.data() + 28), 0);  // no local extra field

  TZipDirectoryFileHeader parsed;
  ASSERT_EQ(TZipDirectoryFileHeader::Parse(central, &parsed), central.size());
  EXPECT_EQ(parsed.local_header_offset, kOffset);
  EXPECT_EQ(parsed.compressed_size, 100u);
}

TEST(ZipRecordsTest, VersionNeededFollowsFolderMethodAndZip64) {
  struct Case {
    std::string name;
    uint32_t attributes;
    uint16_t method;
    uint16_t expected;
  } cases[] = {
      {"a.txt", 0x20, kMethodStored, 10}, {"a.txt", 0x20, kMethodDeflated, 20},
      {"Sub/", 0x10, kMethodStored, 20},  {"Sub/", 0, kMethodStored, 20},
      {"Sub", 0x10, kMethodStored, 20},   {"x.bz", 0x20, 12, 20},
  };
  for (const Case& c : cases) {
    TZipDirectoryFileHeader h;
    h.name = c.name;
    h.external_attributes = c.attributes;
    h.method = c.method;
    h.ApplyZip64AndVersion();
    EXPECT_EQ(h.version_needed, c.expected) << c.name << " method " << c.method;
  }
}

TEST(ZipRecordsTest, LocalHeaderTakesUnicodeSubfieldsFromTheCentralHeader) {
  TZipDirectoryFileHeader h = FileHeader(1, 1, 0);
  h.extra.Put(kUnicodePathExtraId,
              "\x01"
              "CRC!name");
  TExtraField old_local(Subfield(0x5455, "time") + Subfield(kUnicodePathExtraId, "stale") +
                        Subfield(kUnicodeNameNucxExtraId, "NUCXold"));
  std::string local = TZipLocalFileHeader::Serialize(h, old_local);
  EXPECT_EQ(local.substr(30 + 7), Subfield(0x5455, "time") + Subfield(kUnicodePathExtraId,
                                                                      "\x01"
                                                                      "CRC!name"));
}

TEST(ZipRecordsTest, EndRecordsTurnToZip64AtExactly65535Entries) {
  TZipDirectoryFileFooter footer;
  footer.entries = 65534;
  footer.directory_size = 1000;
  footer.directory_offset = 5000;
  std::string plain = footer.Serialize(6000);
  ASSERT_EQ(plain.size(), kEndRecordSize);
  EXPECT_EQ(GetLittle16(plain.data() + 10), 65534);

  footer.entries = 65535;
  std::string zip64 = footer.Serialize(6000);
  ASSERT_EQ(zip64.size(), kZip64EndRecordSize + kZip64LocatorSize + kEndRecordSize);
  EXPECT_EQ(GetLittle32(zip64.data()), kZip64EndRecordSignature);
  EXPECT_EQ(GetLittle64(zip64.data() + 4), 44u);
  EXPECT_EQ(GetLittle64(zip64.data() + 32), 65535u);
  EXPECT_EQ(GetLittle64(zip64.data() + 48), 5000u);
  const char* locator = zip64.data() + kZip64EndRecordSize;
  EXPECT_EQ(GetLittle32(locator), kZip64LocatorSignature);
  EXPECT_EQ(GetLittle64(locator + 8), 6000u);
  EXPECT_EQ(GetLittle32(locator + 16), 1u);
  const char* end = locator + kZip64LocatorSize;
  EXPECT_EQ(GetLittle16(end + 8), 0xFFFF);
  EXPECT_EQ(GetLittle16(end + 10), 0xFFFF);
  EXPECT_EQ(GetLittle32(end + 16), 5000u);
}

TEST(ZipRecordsTest, DataDescriptorWidensWithLargeSizes) {
  EXPECT_EQ(TZipDataDescriptor::Serialize(1, 2, 3).size(), 16u);
  EXPECT_EQ(TZipDataDescriptor::Serialize(1, 2, 0xFFFFFFFFULL).size(), 24u);
}

TEST(ZipRecordsTest, CentralHeaderWithoutSignatureIsInvalid) {
  TZipDirectoryFileHeader h;
  EXPECT_THROW(TZipDirectoryFileHeader::Parse(std::string(60, 'x'), &h), EZipInvalid);
}

TEST(DosTimeTest, FormsOfLocalTimes) {
  LocalTime t{2024, 3, 15, 13, 45, 31};
  DosDateTime dos = ToDosDateTime(t);
  EXPECT_EQ(dos.time, 13 * 2048 + 45 * 32 + 15);  // an odd second counts as the one below
  EXPECT_EQ(dos.date, (2024 - 1980) * 512 + 3 * 32 + 15);
  for (int year : {1979, 2108}) {
    LocalTime outside{year, 12, 31, 23, 59, 58};
    EXPECT_EQ(ToDosDateTime(outside).time, 0) << year;
    EXPECT_EQ(ToDosDateTime(outside).date, 0) << year;
  }
  LocalTime last{2107, 12, 31, 23, 59, 58};
  EXPECT_EQ(ToDosDateTime(last).date, 127 * 512 + 12 * 32 + 31);
}

TEST(ZipNamesTest, NamesTakeTheFirstFormThatHoldsThem) {
  TestEnv env;
  struct Case {
    std::string name;
    std::string bytes;
    uint8_t host;
    bool utf8;
    bool subfield;
  } cases[] = {
      {"Sub/ORVBackup.fbk", "Sub/ORVBackup.fbk", kHostMsDos, false, false},
      {"caf\xC3\xA9.txt", "caf\x82.txt", kHostMsDos, false, true},  // é in CP437
      {"\xE2\x82\xAC"
       "5.txt",
       "\x80"
       "5.txt",
       kHostNtfs, false, true},  // € only in CP1252
      {"a\xE2\x88\x92"
       "b.txt",
       "a-b.txt", kHostMsDos, false, true},                               // − as a stand-in
      {"\xE4\xB8\xAD.txt", "\xE4\xB8\xAD.txt", kHostMsDos, true, false},  // no code page
      {"bad\xFF.txt", "bad\xFF.txt", kHostMsDos, false, false},           // not UTF-8 at all
  };
  for (const Case& c : cases) {
    EncodedName encoded = EncodeStoredName(c.name);
    EXPECT_EQ(encoded.bytes, c.bytes) << c.name;
    EXPECT_EQ(encoded.host, c.host) << c.name;
    EXPECT_EQ(encoded.utf8, c.utf8) << c.name;
    ASSERT_EQ(encoded.unicode_path.has_value(), c.subfield) << c.name;
    if (c.subfield) {
      std::string expected(1, '\x01');
      PutLittle32(expected, Crc32Update(0, c.bytes.data(), c.bytes.size()));
      EXPECT_EQ(*encoded.unicode_path, expected + c.name);
    }
  }
}

TEST(ZipNamesTest, LoadedNamesAreDecodedFromTheirHeaders) {
  TestEnv env;
  TZipDirectoryFileHeader h;
  h.name = "caf\x82.txt";
  h.version_made_by = 20;  // host 0: CP437
  EXPECT_EQ(DecodeLoadedName(h), "caf\xC3\xA9.txt");
  h.version_made_by = (11 << 8) | 20;  // host 11: CP1252, where 0x82 is a low quote
  EXPECT_EQ(DecodeLoadedName(h), "caf\xE2\x80\x9A.txt");
  std::string subfield(1, '\x01');
  PutLittle32(subfield, Crc32Update(0, h.name.data(), h.name.size()));
  h.extra.Put(kUnicodePathExtraId, subfield + "from-subfield");
  EXPECT_EQ(DecodeLoadedName(h), "from-subfield");
  h.name = "\xE4\xB8\xAD.txt";  // valid UTF-8 with non-ASCII characters, flag or not
  EXPECT_EQ(DecodeLoadedName(h), "\xE4\xB8\xAD.txt");
}

}  // namespace
}  // namespace orv
