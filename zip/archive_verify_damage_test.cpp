// Archives written by Python's zipfile and then damaged, checked by the verification:
// Linux only, since the test starts Python.
#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/test_env.h"
#include "zip/archive_verify.h"
#include "zip/archive_verify_test_support.h"

namespace orv {
namespace {

// Python's zipfile writes the archive (deflated or stored) of the given files, then
// applies one change to its bytes, as a damaged disk or a broken writer would.
void WriteArchive(const std::string& archive, const std::string& folder, bool stored,
                  const std::string& change) {
  static const char kScript[] = R"(
import struct, sys, zipfile
archive, folder, stored, change = sys.argv[1:5]
method = zipfile.ZIP_STORED if stored == "1" else zipfile.ZIP_DEFLATED
with zipfile.ZipFile(archive, "w", method) as z:
    for name in ("ORVBackup.fbk", "DOCMAN/", "DOCMAN/letter.doc", "DOCMAN/scan.pdf"):
        if name.endswith("/"):
            z.writestr(name, b"")
        else:
            z.write(folder + "/" + name, name)
data = bytearray(open(archive, "rb").read())
end = data.rindex(b"PK\x05\x06")
central = struct.unpack_from("<I", data, end + 16)[0]
first_data = 30 + len("ORVBackup.fbk")
first_size = struct.unpack_from("<I", data, central + 20)[0]
if change == "flip a data byte":
    data[first_data + first_size // 2] ^= 0x10
elif change == "recorded CRC":
    data[central + 16] ^= 0x01
elif change == "recorded size":
    struct.pack_into("<I", data, central + 24, struct.unpack_from("<I", data, central + 24)[0] + 1)
elif change == "local header offset":
    struct.pack_into("<I", data, central + 42, 1)
elif change == "entry count":
    struct.pack_into("<HH", data, end + 8, 5, 5)
elif change == "cut short":
    data = data[: len(data) // 2]
elif change == "end record cut":
    data = data[:-8]
elif change == "not a zip":
    data = bytearray(b"yesterday's log file, not an archive" * 10)
elif change == "central header signature":
    data[central] ^= 0xFF
open(archive, "wb").write(data)
)";
  int code = -1;
  ASSERT_TRUE(Env::Default()->RunProcess(
      {"python3", "-c", kScript, archive, folder, stored ? "1" : "0", change}, &code));
  ASSERT_EQ(code, 0) << change;
}

// Whole archives pass with their entry count and inflated bytes; each kind of damage
// is caught with a reason that names it.
TEST_F(ArchiveVerifyTest, PassesWholeArchivesAndNamesEachDamage) {
  const int64_t all_bytes = 300000 + 5000 + 70000;
  struct Case {
    std::string change;
    bool stored;
    std::string required;
    int64_t required_size;
    std::string failure;  // empty: the archive passes
  } cases[] = {
      {"none", false, "ORVBackup.fbk", 300000, ""},
      {"none", true, "ORVBackup.fbk", 300000, ""},
      {"flip a data byte", false, "ORVBackup.fbk", 300000, "ORVBackup.fbk: "},
      {"flip a data byte", true, "ORVBackup.fbk", 300000, "ORVBackup.fbk: CRC-32 does not match"},
      {"recorded CRC", false, "ORVBackup.fbk", 300000, "ORVBackup.fbk: CRC-32 does not match"},
      {"recorded size", false, "ORVBackup.fbk", 300001, "ORVBackup.fbk: inflates to 300000 bytes"},
      {"recorded size", true, "ORVBackup.fbk", 300001, "ORVBackup.fbk: stored with two"},
      {"local header offset", false, "ORVBackup.fbk", 300000, "ORVBackup.fbk: no local header"},
      {"entry count", false, "ORVBackup.fbk", 300000, "the end record counts 5 entries"},
      {"central header signature", false, "ORVBackup.fbk", 300000,
       "central directory header 1 is damaged"},
      {"cut short", false, "ORVBackup.fbk", 300000, "no end of central directory record"},
      {"end record cut", false, "ORVBackup.fbk", 300000, "no end of central directory record"},
      {"not a zip", false, "ORVBackup.fbk", 300000, "no end of central directory record"},
      {"none", false, "ORVBackup.fbk", 299999,
       "ORVBackup.fbk holds 300000 bytes, the backup file 299999"},
      {"none", false, "Other.fbk", 300000, "Other.fbk is not in the archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change + (c.stored ? " stored" : " deflated") + " " + c.required + " " +
                 std::to_string(c.required_size));
    const std::string archive = dir_ / "ORV3BAK.ZIP";
    WriteArchive(archive, dir_ / "src", c.stored, c.change);
    if (c.failure.empty()) {
      VerifiedArchive verified = VerifyArchive(archive, c.required, c.required_size);
      EXPECT_EQ(verified.files, 4);
      EXPECT_EQ(verified.bytes, all_bytes);
      continue;
    }
    try {
      VerifyArchive(archive, c.required, c.required_size);
      ADD_FAILURE() << "passed";
    } catch (const EArchiveVerifyError& error) {
      EXPECT_TRUE(error.Message().starts_with(c.failure)) << error.Message();
    }
  }
}

}  // namespace
}  // namespace orv
