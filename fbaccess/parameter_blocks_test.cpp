/*
 * Checks the byte strings that the parameter-block builders produce, and the parsers of
 * service-manager answers, against hand-written expected bytes. The DPB and SPB cases fix the
 * order of the optional items and show that an empty value leaves its item out. The TPB cases fix
 * one byte sequence per isolation level and read-only flag. The backup-request cases fix how
 * names, options, factor and files are laid out, and the 65535-byte name limit. The answer cases
 * fix how a tag, a two-byte length and the value are read, and which malformed answers raise which
 * Error.
 */
#include "fbaccess/parameter_blocks.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace orv {
namespace {

// Each integer is cast to char, so 0xFF becomes the byte 255; a value above 255 keeps only its low
// byte.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string result;
  for (int b : bytes) result += static_cast<char>(b);
  return result;
}

TEST(ParameterBlocksTest, Dpb) {
  struct Case {
    std::string user, password, charset, role, expected;
  } cases[] = {
      {"ORVAPP", "R&Tkqz41", "", "",
       Bytes({0x01, 0x4D, 0, 0x1C, 6}) + "ORVAPP" + Bytes({0x1D, 8}) + "R&Tkqz41"},
      {"", "", "", "", Bytes({0x01, 0x4D, 0})},
      {"SYSDBA", "", "WIN1252", "",
       Bytes({0x01, 0x4D, 0, 0x1C, 6}) + "SYSDBA" + Bytes({0x30, 7}) + "WIN1252"},
      {"", "pw", "", "ADMIN", Bytes({0x01, 0x4D, 0, 0x1D, 2}) + "pw" + Bytes({0x3C, 5}) + "ADMIN"},
      {"U", "P", "UNICODE_FSS", "R",
       Bytes({0x01, 0x4D, 0, 0x1C, 1}) + "U" + Bytes({0x1D, 1}) + "P" + Bytes({0x30, 11}) +
           "UNICODE_FSS" + Bytes({0x3C, 1}) + "R"},
  };
  // Each case compares the whole block, so an item in the wrong order or an extra empty item
  // fails; with every value empty, only the three header bytes remain.
  for (const Case& c : cases) {
    EXPECT_EQ(BuildDpb(c.user, c.password, c.charset, c.role), c.expected) << c.user;
  }
}

TEST(ParameterBlocksTest, Tpb) {
  // The read-only flag changes only the last byte: 0x09 when false, 0x08 when true.
  EXPECT_EQ(BuildTpb(IsolationLevel::iblReadCommitted, false),
            Bytes({0x03, 0x0F, 0x11, 0x07, 0x09}));
  EXPECT_EQ(BuildTpb(IsolationLevel::iblReadCommitted, true),
            Bytes({0x03, 0x0F, 0x11, 0x07, 0x08}));
  // Snapshot and table stability give shorter blocks than read committed, four and three bytes.
  EXPECT_EQ(BuildTpb(IsolationLevel::iblSnapshot, false), Bytes({0x03, 0x02, 0x07, 0x09}));
  EXPECT_EQ(BuildTpb(IsolationLevel::iblTableStability, false), Bytes({0x03, 0x01, 0x09}));
}

TEST(ParameterBlocksTest, SpbAndServiceManagerName) {
  // Each string follows its tag byte and a one-byte length, here 6 for the user name and 8 for the
  // password; with both empty, only the four header bytes remain.
  EXPECT_EQ(BuildSpb("SYSDBA", "Kplor38T"),
            Bytes({0x02, 0x02, 0x76, 0, 0x1C, 6}) + "SYSDBA" + Bytes({0x1D, 8}) + "Kplor38T");
  EXPECT_EQ(BuildSpb("", ""), Bytes({0x02, 0x02, 0x76, 0}));
  // The name depends on the protocol: TCP appends after a colon, and an empty server leaves the
  // bare name; NetBEUI prefixes two backslashes and SPX joins with an at sign.
  EXPECT_EQ(ServiceManagerName("SERVER1/3050", TFBProtocol::TCP), "SERVER1/3050:service_mgr");
  EXPECT_EQ(ServiceManagerName("", TFBProtocol::TCP), "service_mgr");
  EXPECT_EQ(ServiceManagerName("SRV", TFBProtocol::NetBEUI), "\\\\SRV\\service_mgr");
  EXPECT_EQ(ServiceManagerName("SRV", TFBProtocol::SPX), "SRV@service_mgr");
}

TEST(ParameterBlocksTest, BackupRequestOfTheConsole) {
  const std::string database = "/var/lib/firebird/3.0/data/orvapp.fdb";  // 37 bytes
  const std::string file = "/opt/orv/ORVBackup.fbk";                     // 22 bytes
  // Names carry a two-byte length, low byte first, so 37 is sent as 37, 0; the four zero bytes
  // after 0x6C are the options value 0 in four bytes.
  const std::string expected =
      Bytes({0x01, 0x6A, 37, 0}) + database + Bytes({0x6C, 0, 0, 0, 0, 0x6B, 0x05, 22, 0}) + file;
  EXPECT_EQ(BuildBackupRequest(database, 0, true, 0, {file}), expected);
  // Without verbose only the 0x6B byte is missing.
  const std::string quiet =
      Bytes({0x01, 0x6A, 37, 0}) + database + Bytes({0x6C, 0, 0, 0, 0, 0x05, 22, 0}) + file;
  EXPECT_EQ(BuildBackupRequest(database, 0, false, 0, {file}), quiet);
}

TEST(ParameterBlocksTest, BackupRequestOptionsFactorAndFiles) {
  // Blank and empty file names are left out, so only the two real files appear, with lengths 12
  // and 5; the empty database name leaves its item out entirely.
  const std::string request = BuildBackupRequest("", boIgnoreLimbo | boConvertExtTables, false,
                                                 1024, {"  ", "/b/part1.fbk", "", "/b/p2"});
  // The two options together are sent as 0x42 in four bytes, and the factor 1024 as 0x00, 0x04, 0,
  // 0, that is 0x400 low byte first.
  const std::string expected = Bytes({0x01, 0x6C, 0x42, 0, 0, 0, 0x06, 0x00, 0x04, 0, 0}) +
                               Bytes({0x05, 12, 0}) + "/b/part1.fbk" + Bytes({0x05, 5, 0}) +
                               "/b/p2";
  EXPECT_EQ(request, expected);
}

// "=", blanks and non-ASCII letters in a folder or file name are part of the path.
TEST(ParameterBlocksTest, BackupFileNamesAreSentWhole) {
  for (const std::string file : {"/opt/Tools=1/ORVBackup.fbk", "/x.fbk=", "/x.fbk=5000",
                                 "/opt/Sicherung \xC3\xA9 =2/ORVBackup.fbk"}) {
    // The length comes from file.size(), so the two-byte UTF-8 character counts twice; the high
    // length byte is written as 0, which matches only names under 256 bytes.
    const std::string expected = Bytes({0x01, 0x6A, 2, 0}) + "db" +
                                 Bytes({0x6C, 0, 0, 0, 0, 0x6B, 0x05}) +
                                 Bytes({static_cast<int>(file.size()), 0}) + file;
    EXPECT_EQ(BuildBackupRequest("db", 0, true, 0, {file}), expected) << file;
  }
}

TEST(ParameterBlocksTest, OverlongNamesAreRefused) {
  const std::string huge(65536, 'a');
  // The unary plus turns each captureless lambda into a function pointer so both fit one
  // initializer list; one puts the huge name in the database item, the other in a file item.
  for (const auto& build :
       {+[](const std::string& h) { BuildBackupRequest(h, 0, true, 0, {"f"}); },
        +[](const std::string& h) { BuildBackupRequest("d", 0, true, 0, {h}); }}) {
    try {
      build(huge);
      FAIL() << "accepted a name of 65536 bytes";
    } catch (const Error& e) {
      EXPECT_EQ(e.Message(), "Start parameters missing or incorrect");
    }
  }
  // 65535 is the largest length a two-byte field holds, so that size is still accepted.
  EXPECT_NO_THROW(BuildBackupRequest(std::string(65535, 'a'), 0, true, 0, {"f"}));
}

TEST(ParameterBlocksTest, DialectAnswers) {
  struct Case {
    std::string answer;
    int dialect;
  } cases[] = {
      {Bytes({0x3E, 1, 0, 3, 0x01}), 3},
      {Bytes({0x3E, 1, 0, 1, 0x01}), 1},
      {Bytes({0x3E, 0, 0, 0x01}), 0},
      {Bytes({0x3E, 2, 0, 0xFE, 0xFF, 0x01}), -2},
      {Bytes({0x3E, 4, 0, 3, 0, 0, 0, 0x01}), 3},
      {Bytes({0x02, 0, 0}), 1},  // not the asked item: dialect 1
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDialectAnswer(c.answer), c.dialect);
  try {
    // A three-byte value is refused with an Error typed Exception.
    ParseDialectAnswer(Bytes({0x3E, 3, 0, 1, 2, 3, 0x01}));
    FAIL() << "accepted a 3-byte dialect";
  } catch (const Error& e) {
    EXPECT_STREQ(e.TypeName(), "Exception");
    EXPECT_EQ(e.Message(), "Unsupported length");
  }
}

TEST(ParameterBlocksTest, RunningAnswers) {
  // The value 1 reads as true, while 0 and 2 both read as false; an answer under another tag
  // raises.
  EXPECT_TRUE(ParseRunningAnswer(Bytes({0x43, 1, 0, 0, 0, 0x01})));
  EXPECT_FALSE(ParseRunningAnswer(Bytes({0x43, 0, 0, 0, 0, 0x01})));
  EXPECT_FALSE(ParseRunningAnswer(Bytes({0x43, 2, 0, 0, 0, 0x01})));
  try {
    ParseRunningAnswer(Bytes({0x3E, 1, 0, 0, 0, 0x01}));
    FAIL() << "accepted another item";
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), "Unexpected Output buffer value");
  }
}

TEST(ParameterBlocksTest, LineAnswers) {
  // The line is the value bytes after the tag and length; a zero length gives the empty text that
  // ends the output.
  EXPECT_EQ(ParseLineAnswer(Bytes({0x3E, 5, 0}) + "gbak:" + Bytes({0x01})), "gbak:");
  EXPECT_EQ(ParseLineAnswer(Bytes({0x3E, 0, 0, 0x01})), "");
  // The text is taken byte for byte, a line end included.
  EXPECT_EQ(ParseLineAnswer(Bytes({0x3E, 3, 0}) + "a\r\n" + Bytes({0x01})), "a\r\n");
  // Each malformed answer must raise the same Exception-typed Error: another tag, a closing byte
  // other than the expected one, a length past the end, a length of 0xFFFF, or a lone tag.
  const std::string bad[] = {
      Bytes({0x43, 0, 0, 0x01}),                      // another item
      Bytes({0x3E, 5, 0}) + "gbak:" + Bytes({0x02}),  // cut short: isc_info_truncated
      Bytes({0x3E, 9, 0}) + "gbak",                   // length beyond the answer
      Bytes({0x3E, 0xFF, 0xFF, 0x01}),                // negative length
      Bytes({0x3E}),
  };
  for (const std::string& answer : bad) {
    try {
      ParseLineAnswer(answer);
      FAIL() << "accepted a malformed line answer";
    } catch (const Error& e) {
      EXPECT_STREQ(e.TypeName(), "Exception");
      EXPECT_EQ(e.Message(), "Unexpected Output buffer value");
    }
  }
}

}  // namespace
}  // namespace orv
