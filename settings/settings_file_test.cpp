/*
 * Checks SettingsFile against the file syntax with table-driven cases. Each case gets its own
 * TempFolder and optionally seeds the settings file. It then reads through Read or writes through
 * WriteText, and compares the value or the file's exact bytes. Read turns every kind of result
 * into text, so one expected field serves text, number and flag cases. The write table also lists
 * the folder afterwards, to show that the temporary file of the atomic replace is gone. Separate
 * tests cover the key visitor, number and flag round trips, and writes that must be refused while
 * the old file stays unchanged.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/env.h"
#include "platform/test_env.h"
#include "settings/settings_file_test_support.h"

namespace orv {
namespace {

// Chooses which of the three SettingsFile read methods a ReadCase goes through.
enum class Kind { kText, kNumber, kFlag };

// One read to check: the file to seed, the key to read in the test section, and the default and
// expected result, both as text so the number and flag kinds fit the same table.
struct ReadCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no file at all
  Kind kind;
  std::string key;
  std::string fallback;  // the default: text, a number, or "1"/"0" for a flag
  std::string expected;  // the text read, the number in decimal, or "1"/"0"
};

// Number defaults pass through std::stoi, so a number case's fallback must be decimal text. A
// flag's default is true only for exactly "1". For example, "flag word, true default" has fallback
// "1" and reads "Yes", which is no number, so the default true comes back as "1".
std::string Read(const SettingsFile& settings, const ReadCase& c) {
  switch (c.kind) {
    case Kind::kText:
      return settings.ReadText(kTestSection, c.key, c.fallback);
    case Kind::kNumber:
      return std::to_string(settings.ReadNumber(kTestSection, c.key, std::stoi(c.fallback)));
    case Kind::kFlag:
      return settings.ReadFlag(kTestSection, c.key, c.fallback == "1") ? "1" : "0";
  }
  // Reached only by a Kind outside the three enumerators.
  return {};
}

// A file of the test section's header followed by the single given line, each line ended by CR LF
// as CrLf builds it.
std::string Entry(const std::string& line) {
  return CrLf({"[Console Backup]", line});
}

// The number rows pin down edge cases. "0x1F" and "$1F" give 31. "$80000000" is 2147483648, one
// above the range, so it gives the default. "-$1F" gives -31, but "-0x1F" does not parse. "1F"
// fails because F is no decimal digit. An empty number reads as the default, while an empty text
// reads as "", not as its default.
TEST(SettingsFileTest, ReadsValuesByTheFileSyntaxAndTheNumberRule) {
  // 3000 characters is above the 2047 cut and 2047 is exactly at it, so the two rows check both
  // sides of the length limit.
  const std::string long_value(3000, 'v');
  const std::string limit_value(2047, 'w');
  const std::vector<ReadCase> cases = {
      // Numbers.
      {"decimal", Entry("Backup Limit=7"), Kind::kNumber, "Backup Limit", "1", "7"},
      {"0x hex", Entry("Backup Limit=0x1F"), Kind::kNumber, "Backup Limit", "1", "31"},
      {"0X hex lower digits", Entry("Backup Limit=0X1f"), Kind::kNumber, "Backup Limit", "1", "31"},
      {"dollar hex", Entry("Backup Limit=$1F"), Kind::kNumber, "Backup Limit", "1", "31"},
      {"0x0A", Entry("Backup Limit=0x0A"), Kind::kNumber, "Backup Limit", "1", "10"},
      {"negative", Entry("Backup Limit=-3"), Kind::kNumber, "Backup Limit", "1", "-3"},
      {"plus sign", Entry("Backup Limit=+12"), Kind::kNumber, "Backup Limit", "1", "12"},
      {"negative dollar hex", Entry("Backup Limit=-$1F"), Kind::kNumber, "Backup Limit", "1",
       "-31"},
      {"leading zeros", Entry("Backup Limit=0000000000000000000042"), Kind::kNumber, "Backup Limit",
       "1", "42"},
      {"largest", Entry("Backup Limit=2147483647"), Kind::kNumber, "Backup Limit", "1",
       "2147483647"},
      {"smallest", Entry("Backup Limit=-2147483648"), Kind::kNumber, "Backup Limit", "1",
       "-2147483648"},
      {"hex largest", Entry("Backup Limit=$7FFFFFFF"), Kind::kNumber, "Backup Limit", "1",
       "2147483647"},
      {"above range", Entry("Backup Limit=2147483648"), Kind::kNumber, "Backup Limit", "1", "1"},
      {"below range", Entry("Backup Limit=-2147483649"), Kind::kNumber, "Backup Limit", "1", "1"},
      {"hex above range", Entry("Backup Limit=$80000000"), Kind::kNumber, "Backup Limit", "1", "1"},
      {"far above range", Entry("Backup Limit=99999999999999999999"), Kind::kNumber, "Backup Limit",
       "1", "1"},
      {"word", Entry("Backup Limit=ten"), Kind::kNumber, "Backup Limit", "1", "1"},
      {"fraction", Entry("Backup Limit=1.5"), Kind::kNumber, "Backup Limit", "1", "1"},
      {"number then text", Entry("Backup Limit=12abc"), Kind::kNumber, "Backup Limit", "1", "1"},
      {"number, blank, number", Entry("Backup Limit=1 2"), Kind::kNumber, "Backup Limit", "1", "1"},
      {"bare 0x", Entry("Backup Limit=0x"), Kind::kNumber, "Backup Limit", "5", "5"},
      {"bare dollar", Entry("Backup Limit=$"), Kind::kNumber, "Backup Limit", "5", "5"},
      {"sign only", Entry("Backup Limit=-"), Kind::kNumber, "Backup Limit", "5", "5"},
      {"hex digit after decimal", Entry("Backup Limit=1F"), Kind::kNumber, "Backup Limit", "1",
       "1"},
      {"0x after a sign", Entry("Backup Limit=-0x1F"), Kind::kNumber, "Backup Limit", "1", "1"},
      {"quoted number", Entry("Backup Limit= \"12\" "), Kind::kNumber, "Backup Limit", "1", "12"},
      {"empty number", Entry("Backup Limit="), Kind::kNumber, "Backup Limit", "1", "1"},
      {"missing number", Entry("Host=x"), Kind::kNumber, "Backup Number", "0", "0"},
      // Flags.
      {"flag 1", Entry("Backup DocMan=1"), Kind::kFlag, "Backup DocMan", "0", "1"},
      {"flag 2", Entry("Backup DocMan=2"), Kind::kFlag, "Backup DocMan", "0", "1"},
      {"flag 0 over a true default", Entry("Backup DocMan=0"), Kind::kFlag, "Backup DocMan", "1",
       "0"},
      {"flag word", Entry("Backup DocMan=True"), Kind::kFlag, "Backup DocMan", "0", "0"},
      {"flag word, true default", Entry("Backup DocMan=Yes"), Kind::kFlag, "Backup DocMan", "1",
       "1"},
      {"flag missing, true default", Entry("Host=x"), Kind::kFlag, "Backup Notify Errors Only", "1",
       "1"},
      // Texts: blanks, quotes, names.
      {"blanks and double quotes", Entry("Backup Drive =  \"/mnt/backup\"  "), Kind::kText,
       "Backup Drive", "INVALID", "/mnt/backup"},
      {"single quotes", Entry("Backup Drive='/mnt/b'"), Kind::kText, "Backup Drive", "INVALID",
       "/mnt/b"},
      {"blanks inside quotes kept", Entry("Backup Drive=\" /mnt/b \""), Kind::kText, "Backup Drive",
       "INVALID", " /mnt/b "},
      {"only one pair of quotes", Entry("Backup Drive=\"\"x\"\""), Kind::kText, "Backup Drive",
       "INVALID", "\"x\""},
      {"quotes that do not match", Entry("Backup Drive=\"x'"), Kind::kText, "Backup Drive",
       "INVALID", "\"x'"},
      {"a lone quote", Entry("Backup Drive=\""), Kind::kText, "Backup Drive", "INVALID", "\""},
      {"tabs and blanks", Entry("\t Host \t=\t db1 \t"), Kind::kText, "Host", "INVALID", "db1"},
      {"lower-case section and key", CrLf({"[console backup]", "backup drive=/b"}), Kind::kText,
       "Backup Drive", "INVALID", "/b"},
      {"blanks inside the brackets", CrLf({"[ Console Backup ]", "Host=h"}), Kind::kText, "Host",
       "INVALID", "h"},
      {"value keeps its letter case", Entry("Backup Naming Mode=dated"), Kind::kText,
       "Backup Naming Mode", "Numbered", "dated"},
      {"value holding =", Entry("Data Path=/db/a=b.fdb"), Kind::kText, "Data Path", "",
       "/db/a=b.fdb"},
      {"empty value is not the default", Entry("Port="), Kind::kText, "Port", "3050", ""},
      {"blank value is empty", Entry("Port=   "), Kind::kText, "Port", "3050", ""},
      {"missing key", Entry("Host=h"), Kind::kText, "Port", "3050", "3050"},
      {"key in another section", CrLf({"[Other]", "Port=1", "[Console Backup]", "Host=h"}),
       Kind::kText, "Port", "3050", "3050"},
      {"key before any section", CrLf({"Port=1", "[Console Backup]", "Host=h"}), Kind::kText,
       "Port", "3050", "3050"},
      {"missing section", CrLf({"[Other]", "Port=1"}), Kind::kText, "Port", "3050", "3050"},
      {"missing file", std::nullopt, Kind::kText, "Port", "3050", "3050"},
      {"empty file", "", Kind::kText, "Port", "3050", "3050"},
      {"first of two entries", CrLf({"[Console Backup]", "Port=1", "Port=2"}), Kind::kText, "Port",
       "", "1"},
      {"line without =", CrLf({"[Console Backup]", "Port", "Port=9"}), Kind::kText, "Port", "",
       "9"},
      {"value cut to 2047", Entry("Data Path=" + long_value), Kind::kText, "Data Path", "",
       long_value.substr(0, 2047)},
      {"value of 2047 kept whole", Entry("Data Path=" + limit_value), Kind::kText, "Data Path", "",
       limit_value},
      {"LF-only file", "[Other]\nHost=o\n[Console Backup]\nPort=3051\nHost=db2\n", Kind::kText,
       "Host", "INVALID", "db2"},
      {"LF-only number", "[Console Backup]\nBackup Limit=$1F", Kind::kNumber, "Backup Limit", "1",
       "31"},
      {"byte order mark before the section", "\xEF\xBB\xBF[Console Backup]\r\nHost=db3\r\n",
       Kind::kText, "Host", "INVALID", "db3"},
  };
  // Each case gets a fresh folder, so a file from one case cannot answer another. The path is
  // formed even when no file is written, which is how the missing-file row works.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    std::string path = dir / "ORV_ConsoleBackup.ini";
    if (c.file) dir.Write("ORV_ConsoleBackup.ini", *c.file);
    // A temporary SettingsFile serves each read, since reads keep nothing between calls.
    EXPECT_EQ(Read(SettingsFile(path), c), c.expected);
  }
}

// The keys of a section are shown as written, so that a reader can tell the keys it does
// not know; only the section's first occurrence counts, as for the values.
TEST(SettingsFileTest, ShowsEveryKeyOfTheSectionAsWritten) {
  // The file mixes lines before any section, another section, a misspelled key, a line without
  // "=", an empty key, a semicolon line, a duplicate key in other case, and a second occurrence of
  // both sections.
  TempFolder dir;
  SettingsFile file(
      dir.Write("ORV_ConsoleBackup.ini",
                CrLf({"Before=0", "[Other]", "Elsewhere=1", "[ console backup ]",
                      "  Backup Drvie =/b", "Host=h", "no entry here", "=empty key", "; Port=1",
                      "host=second", "[Other]", "Later=2", "[Console Backup]", "Again=3"})));
  std::vector<std::string> keys;
  const SettingsSection values =
      file.ReadSection(kTestSection, {"Host", "Backup Drive"},
                       [&keys](std::string_view key) { keys.emplace_back(key); });
  // "no entry here" has no "=", so it is not shown. "=empty key" shows as an empty key, and ";
  // Port=1" counts as an entry like any other line with "=". Before, Elsewhere and Later lie
  // outside the section, and Again is in its second occurrence.
  EXPECT_EQ(keys, (std::vector<std::string>{"Backup Drvie", "Host", "", "; Port", "host"}));
  // The first entry wins, so "host=second" later in the section, matched without regard to case,
  // does not replace "h".
  EXPECT_EQ(values.ReadText("Host", ""), "h");
  EXPECT_TRUE(values.Holds("host"));
  // The file spells the key "Backup Drvie", so the asked-for "Backup Drive" finds no entry, even
  // though the visitor saw the misspelled one.
  EXPECT_FALSE(values.Holds("Backup Drive"));
}

// One WriteText call: section, key and value, passed as given.
struct Write {
  std::string section;
  std::string key;
  std::string value;
};

// The file before the writes, with nullopt for none, the writes in order, and the exact bytes
// expected after them.
struct WriteCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: no file
  std::vector<Write> writes;
  std::string after;
};

// The rows show the placement rules. An existing key is rewritten in place with the file's
// spelling and no blanks around "=". A new key goes after the section's last entry but before
// trailing blank lines. A new section is set apart by one blank line unless the file already ends
// with one. In the last row, the final Host write updates the first line, though [Other] had
// already been added.
TEST(SettingsFileTest, WritesEntriesInPlaceOrAtTheEndOfTheirSection) {
  const std::vector<WriteCase> cases = {
      {"update in place",
       CrLf({"[Console Backup]", "Host=a", "Backup Number=4", "Port=3050"}),
       {{kTestSection, "Backup Number", "5"}},
       CrLf({"[Console Backup]", "Host=a", "Backup Number=5", "Port=3050"})},
      {"update keeps the key as spelled and drops blanks around =",
       CrLf({"[console backup]", "  backup number = 4 ", "Port=3050"}),
       {{kTestSection, "Backup Number", "5"}},
       CrLf({"[console backup]", "backup number=5", "Port=3050"})},
      {"append as the last line of a section followed by another",
       CrLf({"; written by hand", "[Console Backup]", "Host=a", "Port=3050", "", "", "[Other]",
             "x=1"}),
       {{kTestSection, "Backup Number", "7"}},
       CrLf({"; written by hand", "[Console Backup]", "Host=a", "Port=3050", "Backup Number=7", "",
             "", "[Other]", "x=1"})},
      {"append to the last section, blank lines after it stay last",
       CrLf({"[Other]", "x=1", "[Console Backup]", "Host=a", "", ""}),
       {{kTestSection, "Backup Number", "7"}},
       CrLf({"[Other]", "x=1", "[Console Backup]", "Host=a", "Backup Number=7", "", ""})},
      {"append to an empty section",
       CrLf({"[Console Backup]", "", "[Other]", "x=1"}),
       {{kTestSection, "Host", "h"}},
       CrLf({"[Console Backup]", "Host=h", "", "[Other]", "x=1"})},
      {"new section at the end, set apart by a blank line",
       CrLf({"[Other]", "x=1"}),
       {{kTestSection, "Backup Number", "7"}},
       CrLf({"[Other]", "x=1", "", "[Console Backup]", "Backup Number=7"})},
      {"new section after a file ending in a blank line",
       CrLf({"[Other]", "x=1", ""}),
       {{kTestSection, "Host", "h"}},
       CrLf({"[Other]", "x=1", "", "[Console Backup]", "Host=h"})},
      {"new file",
       std::nullopt,
       {{kTestSection, "Backup Number", "7"}},
       CrLf({"[Console Backup]", "Backup Number=7"})},
      {"empty file", "", {{kTestSection, "Host", "h"}}, CrLf({"[Console Backup]", "Host=h"})},
      {"LF-only file gets CR LF, other lines unchanged",
       "[Other]\n  odd line  \nx = 1\n[Console Backup]\nHost=a\n",
       {{kTestSection, "Host", "b"}},
       CrLf({"[Other]", "  odd line  ", "x = 1", "[Console Backup]", "Host=b"})},
      {"byte order mark kept",
       "\xEF\xBB\xBF[Console Backup]\r\nHost=a\r\n",
       {{kTestSection, "Host", "b"}},
       "\xEF\xBB\xBF[Console Backup]\r\nHost=b\r\n"},
      {"last line without a line end",
       "[Console Backup]\r\nHost=a",
       {{kTestSection, "Port", "3050"}},
       CrLf({"[Console Backup]", "Host=a", "Port=3050"})},
      {"same key in another section untouched",
       CrLf({"[Other]", "Host=o", "[Console Backup]"}),
       {{kTestSection, "Host", "h"}},
       CrLf({"[Other]", "Host=o", "[Console Backup]", "Host=h"})},
      {"first of two entries updated",
       CrLf({"[Console Backup]", "Port=1", "Port=2"}),
       {{kTestSection, "Port", "3"}},
       CrLf({"[Console Backup]", "Port=3", "Port=2"})},
      {"values written unchanged",
       std::nullopt,
       {{kTestSection, "Backup Drive", " /mnt/b "},
        {kTestSection, "Backup Manager", "\"Ann\""},
        {kTestSection, "Port", ""}},
       CrLf({"[Console Backup]", "Backup Drive= /mnt/b ", "Backup Manager=\"Ann\"", "Port="})},
      {"a setup save followed by the run's counter",
       std::nullopt,
       {{kTestSection, "Host", "db"},
        {kTestSection, "Alias", "APP"},
        {kTestSection, "Backup Limit", "3"},
        {"Other", "k", "v"},
        {kTestSection, "Backup Number", "1"},
        {kTestSection, "Host", "db2"}},
       CrLf({"[Console Backup]", "Host=db2", "Alias=APP", "Backup Limit=3", "Backup Number=1", "",
             "[Other]", "k=v"})},
  };
  // Every row starts from its own folder and file, so the writes of one row cannot shape the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    std::string path = dir / "ORV_ConsoleBackup.ini";
    if (c.before) dir.Write("ORV_ConsoleBackup.ini", *c.before);
    SettingsFile settings(path);
    for (const auto& w : c.writes) settings.WriteText(w.section, w.key, w.value);
    // The comparison is byte for byte, so line ends, blank lines and unchanged lines all count.
    EXPECT_EQ(FileContents(path), c.after);
    std::vector<FileInfo> entries;
    ASSERT_TRUE(Env::Default()->ListDirectory(dir.path(), &entries));
    // The folder must hold only the settings file: a temporary file left behind by the replace
    // would make two entries.
    EXPECT_EQ(entries.size(), 1u) << "no temporary file is left beside the settings";
  }
}

// The file starts missing, so each write appends its entry in call order, and the read-backs check
// that both extremes and the flags survive the round trip.
TEST(SettingsFileTest, WritesNumbersAndFlagsThatReadBack) {
  TempFolder dir;
  SettingsFile settings(dir / "ORV_ConsoleBackup.ini");
  settings.WriteNumber(kTestSection, "Backup Limit", -3);
  settings.WriteNumber(kTestSection, "Backup Number", 2147483647);
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int, so the plain
  // negative literal would not be an int32_t value.
  settings.WriteNumber(kTestSection, "Smallest", -2147483647 - 1);
  settings.WriteFlag(kTestSection, "Backup DocMan", true);
  settings.WriteFlag(kTestSection, "Backup Notify Errors Only", false);
  EXPECT_EQ(FileContents(settings.Path()),
            CrLf({"[Console Backup]", "Backup Limit=-3", "Backup Number=2147483647",
                  "Smallest=-2147483648", "Backup DocMan=1", "Backup Notify Errors Only=0"}));
  EXPECT_EQ(settings.ReadNumber(kTestSection, "Smallest", 0), -2147483647 - 1);
  EXPECT_TRUE(settings.ReadFlag(kTestSection, "Backup DocMan", false));
  EXPECT_FALSE(settings.ReadFlag(kTestSection, "Backup Notify Errors Only", true));
}

// The path lies under a regular file, so nothing can be created beside it, and the write must
// raise without touching that file's "x".
TEST(SettingsFileTest, WriteBelowARegularFileFails) {
  TempFolder dir;
  std::string not_a_folder = dir.Write("plain", "x");
  SettingsFile settings(not_a_folder + "/ORV_ConsoleBackup.ini");
  ExpectUnwritable(settings);
  EXPECT_EQ(FileContents(not_a_folder), "x");
}

// Each refused write would, if stored, read back as other lines or entries. Line ends in a value
// would add a Host line. An "=" in the key or an empty key would not read back as written, and "]"
// with a line end in a section would add a section.
TEST(SettingsFileTest, TextsThatWouldReadBackAsOtherLinesAreRefused) {
  TempFolder dir;
  const std::string old_contents = CrLf({"[Console Backup]", "Backup Manager=ann"});
  std::string path = dir.Write("ORV_ConsoleBackup.ini", old_contents);
  SettingsFile settings(path);
  const std::vector<Write> refused = {
      {kTestSection, "Backup Manager", "bob\r\nHost=elsewhere"},
      {kTestSection, "Backup Manager", "bob\nHost=elsewhere"},
      {kTestSection, "Host=x", "y"},
      {kTestSection, "", "y"},
      {"Console Backup]\r\n[X", "Host", "y"},
  };
  for (const auto& w : refused) {
    SCOPED_TRACE(w.key + " / " + w.value);
    try {
      settings.WriteText(w.section, w.key, w.value);
      // Reached only when WriteText returns, which for these inputs counts as a failure.
      ADD_FAILURE() << "the write was not refused";
    } catch (const EIniFileException& e) {
      // rfind from position 0 can match only at the start, so a result of 0 means the message
      // begins with the prefix, the full path and a colon.
      EXPECT_EQ(e.Message().rfind("Unable to write to " + path + ": ", 0), 0u) << e.Message();
    }
  }
  // After all five refusals, the file still holds its first bytes.
  EXPECT_EQ(FileContents(path), old_contents);
}

}  // namespace
}  // namespace orv
