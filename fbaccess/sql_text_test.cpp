/*
 * Pins the exact text of the SQL builders and the results of the two readers with table-driven
 * cases, printing the input of any failing case. The identifier cases cover names kept plain;
 * names quoted for a blank, a leading digit or underscore, or a non-ASCII byte; names already
 * quoted; and embedded quotes. The SELECT cases cover FROM inside literals, quoted names and
 * comments, and a word that merely begins with from.
 */
#include "fbaccess/sql_text.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(SqlTextTest, Identifiers) {
  // Only ASCII letters are raised to upper case; the UTF-8 bytes of é and à pass unchanged inside
  // the quotes.
  const std::pair<const char*, const char*> cases[] = {
      {"BuckSlips", "BUCKSLIPS"},
      {"PK_ID", "PK_ID"},
      {"MsgDate", "MSGDATE"},
      {"GEN_BUCKSLIPS_ID", "GEN_BUCKSLIPS_ID"},
      {"MON$DATABASE", "MON$DATABASE"},
      {"Remote Worker", "\"REMOTE WORKER\""},
      {"1st", "\"1ST\""},
      {"_x", "\"_X\""},
      {"Déjà", "\"D\xC3\xA9J\xC3\xA0\""},
      {"\"Mixed Case\"", "\"Mixed Case\""},
      {"a\"b", "\"A\"\"B\""},
  };
  for (const auto& [name, written] : cases) EXPECT_EQ(SqlIdentifier(name), written) << name;
}

TEST(SqlTextTest, TableOfSelect) {
  const std::pair<const char*, const char*> cases[] = {
      {"Select * from BuckSlips", "BuckSlips"},
      {"SELECT PK_Producers FROM Producers where Remote_Worker <> 'Y'", "Producers"},
      {"select a\r\nfrom\r\n  T1 order by a", "T1"},
      {"select 'from X' as c, \"from\" from \"Quoted Table\"", "\"Quoted Table\""},
      {"select /* from Y */ a from Z -- from W", "Z"},
      {"select fromage from T", "T"},
      {"select 1", ""},
  };
  for (const auto& [sql, table] : cases) EXPECT_EQ(TableOfSelect(sql), table) << sql;
}

TEST(SqlTextTest, InsertReturningFormOfTheNotice) {
  const std::vector<std::string> columns = {"PK_ID",  "TOCOL",   "FROMCOL", "SUBJECT",
                                            "URGENT", "MSGREAD", "MSGDATE", "REMARKS"};
  EXPECT_EQ(InsertReturningText("BUCKSLIPS", columns, "PK_ID", "GEN_BUCKSLIPS_ID"),
            "INSERT INTO BUCKSLIPS\r"
            "  (PK_ID, TOCOL, FROMCOL, SUBJECT, URGENT, MSGREAD, MSGDATE, REMARKS)\r"
            "VALUES\r"
            "  (NEXT VALUE FOR GEN_BUCKSLIPS_ID, ?, ?, ?, ?, ?, ?, ?)\r"
            "RETURNING \r"
            "  PK_ID");
}

TEST(SqlTextTest, InsertSeparateGeneratorForm) {
  EXPECT_EQ(InsertText("BUCKSLIPS", {"PK_ID", "TOCOL", "MSGDATE"}),
            "INSERT INTO BUCKSLIPS\r\n"
            "  (PK_ID, TOCOL, MSGDATE)\r\n"
            "VALUES\r\n"
            "  (?, ?, ?)");
  EXPECT_EQ(GeneratorQueryText("GEN_BUCKSLIPS_ID", 1),
            "SELECT GEN_ID(GEN_BUCKSLIPS_ID, 1) FROM RDB$DATABASE");
  // Generator names are inserted as given, so a quoted name keeps its quotes, and a negative step
  // keeps its minus sign.
  EXPECT_EQ(GeneratorQueryText("\"g x\"", -5), "SELECT GEN_ID(\"g x\", -5) FROM RDB$DATABASE");
}

TEST(SqlTextTest, ServerVersions) {
  struct Case {
    const char* text;
    int major, minor;
  } cases[] = {
      {"WI-V2.5.9.27139 Firebird 2.5", 2, 5},
      {"LI-V3.0.11.33637 Firebird 3.0", 3, 0},
      {"WI-V1.5.6.5026 Firebird 1.5", 1, 5},
      {"V2.5.9", 0, 0},           // 6 characters
      {"1.5 Firebird", 0, 0},     // the dot at the second position
      {"Firebird 2.5", 0, 0},     // a blank before the dot
      {"no version text", 0, 0},  // no dot
  };
  for (const Case& c : cases) {
    const ServerVersion v = ParseServerVersion(c.text);
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
  }
}

}  // namespace
}  // namespace orv
