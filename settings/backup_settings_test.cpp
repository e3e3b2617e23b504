#include "settings/backup_settings.h"

#include <gtest/gtest.h>

#include "platform/test_env.h"

namespace orv {
namespace {

// The setup program's save rewrites its twelve keys in place or appends them in its
// order, and leaves the console's own keys and foreign lines alone.
TEST(BackupSettingsTest, TheSetupWritesItsTwelveKeysInOrderAndKeepsTheCounter) {
  TempFolder dir;
  SettingsFile file(
      dir.Write(kSettingsFileName,
                "[Console Backup]\r\nBackup Number=2\r\nBackup Test Restore=1\r\nport=1\r\n"
                "Backup Compression Threads=3\r\nBackup Password File=/root/pw\r\n\r\n[Other]\r\n"
                "Host=elsewhere\r\n"));
  BackupSettings settings;
  settings.host = "db1";
  settings.alias = "ORVAPP";
  settings.data_path = "/srv/app.fdb";
  settings.client_library = "libfbclient.so.2";
  settings.port = "3051";
  settings.backup_drive = "/backups ";
  settings.naming_mode = kDatedNamingMode;
  settings.backup_limit = 14;
  settings.doc_man = true;
  settings.manager = "ADMIN";
  settings.notify_errors_only = false;
  settings.backup_time = "02:30";
  settings.backup_number = 9;     // never written by the setup program
  settings.test_restore = false;  // nor this
  {
    // The twelve keys reach the file in one write: it is read once and replaced once.
    TestEnv env;
    WriteSetupSettings(file, settings);
    EXPECT_EQ(env.whole_reads[file.Path()], 1);
  }

  EXPECT_EQ(FileContents(file.Path()),
            "[Console Backup]\r\nBackup Number=2\r\nBackup Test Restore=1\r\nport=3051\r\n"
            "Backup Compression Threads=3\r\nBackup Password "
            "File=/root/pw\r\nHost=db1\r\nAlias=ORVAPP\r\n"
            "Data Path=/srv/app.fdb\r\nClientLibrary=libfbclient.so.2\r\n"
            "Backup Drive=/backups \r\nBackup Naming Mode=Dated\r\nBackup Limit=14\r\n"
            "Backup DocMan=1\r\nBackup Manager=ADMIN\r\nBackup Notify Errors Only=0\r\n"
            "Backup Time=02:30\r\n\r\n[Other]\r\nHost=elsewhere\r\n");

  BackupSettings read = ReadBackupSettings(file, BackupSettings::ConsoleDefaults());
  EXPECT_EQ(read.backup_drive, "/backups");
  EXPECT_EQ(read.backup_number, 2);
  EXPECT_EQ(read.compression_threads, 3);
  EXPECT_EQ(read.backup_limit, 14);
  EXPECT_TRUE(read.doc_man);
  EXPECT_FALSE(read.notify_errors_only);
  EXPECT_TRUE(read.test_restore);
  EXPECT_EQ(read.password_file, "/root/pw");

  WriteBackupNumber(file, 3);
  EXPECT_EQ(ReadBackupSettings(file, BackupSettings::ConsoleDefaults()).backup_number, 3);
}

// Each program fills what the file lacks with defaults of its own.
TEST(BackupSettingsTest, MissingKeysTakeEachProgramsDefaults) {
  TempFolder dir;
  SettingsFile missing(dir / kSettingsFileName);

  BackupSettings console = ReadBackupSettings(missing, BackupSettings::ConsoleDefaults());
  EXPECT_EQ(console.backup_drive, "INVALID");
  EXPECT_EQ(console.host, "INVALID");
  EXPECT_EQ(console.port, "3050");
  EXPECT_EQ(console.data_path, "");
  EXPECT_EQ(console.naming_mode, "Numbered");
  EXPECT_EQ(console.backup_limit, 1);
  EXPECT_EQ(console.backup_number, 0);
  EXPECT_EQ(console.compression_threads, 0);
  EXPECT_FALSE(console.notify_errors_only);
  EXPECT_FALSE(console.test_restore);
  EXPECT_EQ(console.backup_time_limit, 720);
  EXPECT_EQ(console.password_file, "");

  BackupSettings setup = ReadBackupSettings(missing, BackupSettings::SetupDefaults(5));
  EXPECT_EQ(setup.backup_drive, "");
  EXPECT_EQ(setup.backup_limit, 5);
  EXPECT_EQ(setup.backup_time, "02:00");
  EXPECT_TRUE(setup.notify_errors_only);
}

// Keys that nobody reads are kept as written, up to kMostUnknownKeysNamed, and counted
// beyond; a key of either program, in any letter case, is known.
TEST(BackupSettingsTest, KeysThatNobodyReadsAreNamedAndCounted) {
  struct Case {
    const char* name;
    std::string lines;
    std::vector<std::string> unknown;
    size_t more;
    bool drive_missing;
  } cases[] = {
      {"every key of both programs",
       "Host=h\r\nAlias=a\r\nData Path=/d\r\nClientLibrary=c\r\nPort=1\r\nBackup Drive=/b\r\n"
       "Backup Naming Mode=Dated\r\nBackup Limit=1\r\nBackup DocMan=0\r\nBackup Manager=M\r\n"
       "Backup Notify Errors Only=0\r\nBackup Time=02:00\r\nBackup Number=1\r\n"
       "Backup Test Restore=0\r\nBackup Compression Threads=2\r\nBackup Time Limit=60\r\n"
       "Backup Password File=/p\r\n",
       {},
       0,
       false},
      {"a misspelt destination",
       "Backup Drvie=/b\r\nbackup time=01:00\r\n",
       {"Backup Drvie"},
       0,
       true},
      {"an empty destination is there", "BACKUP DRIVE=\r\nColour = blue\r\n", {"Colour"}, 0, false},
      {"more than are named",
       [] {
         std::string lines;
         for (int i = 1; i <= 13; ++i) lines += "k" + std::to_string(i) + "=1\r\n";
         return lines;
       }(),
       {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k10"},
       3,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    SettingsFile file(dir.Write(kSettingsFileName, "[Console Backup]\r\n" + c.lines));
    const BackupSettings read = ReadBackupSettings(file, BackupSettings::ConsoleDefaults());
    EXPECT_EQ(read.unknown_keys, c.unknown);
    EXPECT_EQ(read.more_unknown_keys, c.more);
    EXPECT_EQ(read.backup_drive_missing, c.drive_missing);
  }
}

// "Backup Time Limit" in minutes; a value that is no number above 0 keeps the 12 hours.
TEST(BackupSettingsTest, TheTimeLimitIsReadInMinutesAndFallsBackToTwelveHours) {
  struct Case {
    const char* written;
    int32_t minutes;
  };
  for (const Case& c :
       {Case{"90", 90}, Case{"1", 1}, Case{"0", 720}, Case{"-5", 720}, Case{"soon", 720}}) {
    TempFolder dir;
    SettingsFile file(dir.Write(kSettingsFileName, std::string("[Console Backup]\r\n") +
                                                       "Backup Time Limit=" + c.written + "\r\n"));
    EXPECT_EQ(ReadBackupSettings(file, BackupSettings::ConsoleDefaults()).backup_time_limit,
              c.minutes)
        << c.written;
  }
}

}  // namespace
}  // namespace orv
