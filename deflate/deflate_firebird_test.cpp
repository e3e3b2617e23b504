// The deflate encoder on a real database backup: a throw-away database of a few
// megabytes of mixed rows is made on the local Firebird server (tools/firebird-up.sh),
// backed up with gbak, and the backup file round-trips through the encoder and an
// independent decoder. CTest label "firebird".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crc32/crc32.h"
#include "deflate/deflate.h"
#include "deflate/independent_inflate.h"
#include "deflate/test_streams.h"
#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

constexpr const char* kServer = "127.0.0.1/3050:";
constexpr const char* kSysdbaPassword = "Kplor38T";

int RunTool(const std::vector<std::string>& argv) {
  int code = -1;
  std::string reason;
  if (!Env::Current()->RunProcess(argv, &code, &reason)) {
    ADD_FAILURE() << "cannot run " << argv[0] << ": " << reason;
  }
  return code;
}

TEST(DeflateFirebirdTest, BackupFileRoundTrips) {
  Env* env = Env::Current();
  TempFolder folder;
  // The server, running as its own user, writes the database into the folder.
  ASSERT_EQ(RunTool({"chmod", "777", folder.path()}), 0);
  std::string database = folder / "mixed.fdb";
  std::string backup = folder / "mixed.fbk";
  std::string script = folder.Write(
      "make.sql",
      "CREATE DATABASE '" + std::string(kServer) + database + "' USER 'SYSDBA' PASSWORD '" +
          kSysdbaPassword +
          "';\n"
          "CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), "
          "AMOUNT NUMERIC(15,2), CREATED TIMESTAMP, NOTE VARCHAR(200), DATA BLOB SUB_TYPE 0);\n"
          "COMMIT;\n"
          "SET TERM ^ ;\n"
          "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
          "  WHILE (I < 40000) DO BEGIN\n"
          "    INSERT INTO ITEMS VALUES (:I, 'Customer ' || MOD(:I * 7, 997),\n"
          "      MOD(:I * 7919, 100000) / 100.0, DATEADD(:I MINUTE TO TIMESTAMP '2020-01-01 "
          "08:00'),\n"
          "      IIF(MOD(:I, 3) = 0, 'Delivered to warehouse ' || MOD(:I, 17), NULL),\n"
          "      IIF(MOD(:I, 50) = 0, GEN_UUID() || GEN_UUID() || GEN_UUID() || GEN_UUID(), "
          "NULL));\n"
          "    I = I + 1;\n"
          "  END\n"
          "END^\n"
          "SET TERM ; ^\n"
          "COMMIT;\n");
  ASSERT_EQ(RunTool({"isql-fb", "-q", "-b", "-i", script}), 0);
  ASSERT_EQ(RunTool({"gbak", "-b", "-user", "SYSDBA", "-password", kSysdbaPassword,
                     std::string(kServer) + database, backup}),
            0);

  std::string data;
  ASSERT_TRUE(env->ReadFile(backup, &data));
  ASSERT_GT(data.size(), 2'000'000u);
  StringStream source(data);
  StringStream target;
  EXPECT_EQ(Deflate(source, target, doNormal), Crc32(data.data(), data.size()));
  EXPECT_LT(target.data().size(), data.size() / 2);

  std::string inflated;
  InflateResult result = InflateBytes(folder.path(), target.data(), &inflated);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.crc, Crc32(data.data(), data.size()));
  EXPECT_TRUE(inflated == data) << "the inflated backup differs";
}

}  // namespace
}  // namespace orv
