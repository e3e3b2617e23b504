// Runs of the real console program: copied into a fresh program folder and started from
// another folder, as the scheduler starts it. Each run lasts its 14-second countdown.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/test_env.h"
#include "tests/e2e/e2e_support.h"

namespace orv {
namespace {

// Log lines open with a stamp such as "[2:05:07.123 pm]: "; kBareStamp is the same stamp without
// brackets, which the settings-not-found line carries.
const char kStamp[] = R"(\[\d{1,2}:\d\d:\d\d\.\d\d\d [ap]m\]: )";
const char kBareStamp[] = R"(\d{1,2}:\d\d:\d\d\.\d\d\d [ap]m: )";
const std::string kClosing = "This window closes automatically." + std::string(30, '>');

// regex_match needs the whole line to match, so any extra text before or after the pattern fails.
void ExpectLine(const std::string& line, const std::string& pattern) {
  EXPECT_TRUE(std::regex_match(line, std::regex(pattern))) << line << "\n  !~ " << pattern;
}

// The program folder is left empty, so no ORV_ConsoleBackup.ini is found next to the program.
TEST(ConsoleEndToEndTest, WithoutSettingsTheRunStopsWithTheSevenLineLog) {
  TempFolder program;
  TempFolder current;
  ConsoleRun run = RunConsoleProgram(program.path(), current.path());

  EXPECT_EQ(run.exit_code, 0);
  // RunConsoleProgram drops a last line that lacks CR LF, so the line count alone could hide such
  // a line; log_ends_with_crlf covers it.
  ASSERT_EQ(run.log.size(), 7u);
  EXPECT_TRUE(run.log_ends_with_crlf);
  ExpectLine(run.log[0],
             R"(ORV Backup log for [A-Z][a-z][a-z] \d{1,2}, \d{4} \d{1,2}:\d\d:\d\d [AP]M\.)");
  EXPECT_EQ(run.log[1], std::string(65, '-'));
  ExpectLine(run.log[2], std::string(kStamp) + R"(Unattended Backup started\.)");
  ExpectLine(run.log[3],
             std::string(kStamp) + R"(Reading setup values from ORV_ConsoleBackup\.ini\.)");
  // This line alone uses the bare stamp, and the patterns require the bracketed stamp on every
  // other stamped line.
  ExpectLine(run.log[4], std::string(kBareStamp) +
                             R"(### ORV_ConsoleBackup\.ini not found\. Run ORV3 Scheduled Backup )"
                             R"(Setup to create it\.)");
  ExpectLine(run.log[5],
             std::string(kStamp) +
                 R"(### Completion message NOT sent: Exception: no database connection)");
  EXPECT_EQ(run.log[6], "### Abnormal Termination.");

  // The whole output is compared, so any extra console line fails the test.
  EXPECT_EQ(run.output,
            "Buckslip NOT Sent.\r\n### Exception: no database connection\r\n"
            "### Read ORV_Backup.log.\r\n\r\n\r\n" +
                kClosing);
  EXPECT_FALSE(Env::Default()->FileExists(program / "ORV_Backup.log"))
      << "the log belongs in the current directory, not beside the program";
}

TEST(ConsoleEndToEndTest, AnUnreachableServerEndsTheRunWithTheConnectionFailure) {
  TempFolder program;
  TempFolder current;
  TempFolder destination;
  // Port 1 on the loopback address: nothing listens there.
  program.Write("ORV_ConsoleBackup.ini",
                "[Console Backup]\r\nHost=127.0.0.1\r\nPort=1\r\n"
                "ClientLibrary=libfbclient.so.2\r\nData Path=ORVAPP\r\n"
                "Backup Drive=" +
                    destination.path() + "\r\nBackup Manager=ADMIN\r\n");
  ConsoleRun run = RunConsoleProgram(program.path(), current.path());

  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.log.size(), 8u);
  ExpectLine(run.log[4], std::string(kStamp) + R"(Connecting to database\.)");
  // The error text begins with a CR and has one or more CR-led parts; lines split only at CR LF,
  // so bare CRs stay inside this one log line.
  ExpectLine(run.log[5], std::string(kStamp) +
                             "### Could not connect to database: EFBError: \r[^\r]+(\r[^\r]+)*");
  ExpectLine(run.log[6], std::string(kStamp) + "### Completion message NOT sent: EFBError: .+");
  EXPECT_EQ(run.log[7], "### Abnormal Termination. Database connection failed.");
  EXPECT_TRUE(run.output.ends_with("### Read ORV_Backup.log.\r\n\r\n\r\n" + kClosing))
      << run.output;
  // The console shows the same failure after the notice line.
  EXPECT_NE(run.output.find("Buckslip NOT Sent.\r\n### EFBError: "), std::string::npos);
}

}  // namespace
}  // namespace orv
