// What the form's save says in its status line for each outcome on Linux, where the
// daily run is a cron entry and root relies only on a layout that root alone can change;
// and what it says on opening about the daily task the system holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/env.h"
#include "platform/test_env.h"
#include "setup/form_model.h"

namespace orv {
namespace {

class FormModelScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.executable_path = program_ / "ORV_RezoravOvudedUzide";
    env_.cron_places = TestEnv::CronPlaces{cron_.path(), run_.path()};
    env_.scheduler_running = true;
  }

  std::string SettingsPath() const { return program_ / "ORV_ConsoleBackup.ini"; }
  std::string CronFile() const { return cron_ / "ORV3-Scheduled-Database-Backup"; }
  std::string Console() const { return program_ / "ORV_RoveRurare_Console"; }
  void PlaceConsoleProgram() const { program_.Write("ORV_RoveRurare_Console", "#!/bin/sh\n"); }
  void WriteCronLine(const std::string& schedule) const {
    cron_.Write(
        "ORV3-Scheduled-Database-Backup",
        schedule + " root cd \"" + run_.path() + "\" && \"" + Console() + "\" >/dev/null 2>&1\n");
  }

  // A created form, filled with valid entries and what discovery would have found.
  std::unique_ptr<SetupFormModel> MakeFilledForm() const {
    auto form = std::make_unique<SetupFormModel>();
    form->FormCreate();
    form->Discovered = {"127.0.0.1", "3050", "ORVAPP", "libfbclient.so.2",
                        "/var/lib/firebird/3.0/data/orvapp.fdb"};
    form->EditDrive(program_.path());
    form->EditLimit("7");
    form->EditManager("JSMITH");
    return form;
  }

  TestEnv env_;
  TempFolder program_, cron_, run_;
};

TEST_F(FormModelScheduleTest, TheStatusLineSaysHowEachSaveWent) {
  const std::string saved = "Settings saved, but scheduling failed: ";
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string status;  // "<prefix>..." matches the beginning only
    StatusTone tone;
    bool settings_written;
    bool scheduled;
  } cases[] = {
      {"saved and scheduled", [this] { PlaceConsoleProgram(); },
       "Done. Scheduled backup will run daily at 23:59.", StatusTone::kSuccess, true, true},
      {"settings file not written",
       [this] {
         PlaceConsoleProgram();
         env_.failing_writes.insert(SettingsPath());
       },
       "Could not save settings to ORV_ConsoleBackup.ini. Please contact support.",
       StatusTone::kFailure, false, false},
      {"no console program", [] {},
       saved + "Could not find ORV_RoveRurare_Console in " + program_.path() +
           "/. Make sure Setup is run from the same folder as the Console backup app.",
       StatusTone::kFailure, true, false},
      {"no cron daemon",
       [this] {
         PlaceConsoleProgram();
         env_.scheduler_running = false;
       },
       saved + "no cron service is running: install and start the package cron",
       StatusTone::kFailure, true, false},
      {"unsafe program folder",
       [this] {
         PlaceConsoleProgram();
         ASSERT_EQ(::chmod(program_.path().c_str(), 0775), 0);
       },
       "Unsafe permissions: " + program_.path() + " (root, 0775).", StatusTone::kFailure, false,
       false},
  };
  for (const auto& c : cases) {
    env_.failing_writes.clear();
    env_.scheduler_running = true;
    ASSERT_EQ(::chmod(program_.path().c_str(), 0700), 0);
    Env::Default()->RemoveFile(SettingsPath());
    Env::Default()->RemoveFile(CronFile());
    Env::Default()->RemoveFile(Console());
    c.arrange();
    auto form = MakeFilledForm();
    form->EditTime("23:59");
    form->Save();
    EXPECT_EQ(form->Status(), (StatusLine{c.status, c.tone})) << c.name;
    EXPECT_EQ(Env::Default()->FileExists(SettingsPath()), c.settings_written) << c.name;
    EXPECT_EQ(Env::Default()->FileExists(CronFile()), c.scheduled) << c.name;
  }
}

TEST_F(FormModelScheduleTest, TheSavedFileIsRootsAloneAndASecondSaveReplacesTheTask) {
  PlaceConsoleProgram();
  auto form = MakeFilledForm();
  form->EditTime("23:59");
  form->Save();
  ASSERT_EQ(form->Status().tone, StatusTone::kSuccess);
  struct stat st;
  ASSERT_EQ(::stat(SettingsPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::string command =
      "root cd \"" + run_.path() + "\" && \"" + Console() + "\" >/dev/null 2>&1\n";
  std::string cron;
  ASSERT_TRUE(Env::Default()->ReadFile(CronFile(), &cron));
  EXPECT_NE(cron.find("\n59 23 * * * " + command), std::string::npos) << cron;
  form->EditTime("00:15");
  form->Save();
  EXPECT_EQ(form->Status(),
            (StatusLine{"Done. Scheduled backup will run daily at 00:15.", StatusTone::kSuccess}));
  ASSERT_TRUE(Env::Default()->ReadFile(CronFile(), &cron));
  EXPECT_NE(cron.find("\n15 00 * * * " + command), std::string::npos) << cron;
  EXPECT_EQ(cron.find("59 23"), std::string::npos);
}

// The status line on opening: red when the daily task is not the saved one, nothing
// when they agree or nothing was saved.
TEST_F(FormModelScheduleTest, TheDailyTaskIsComparedWithTheSavedTime) {
  const struct {
    const char* saved;     // "Backup Time"; null: no settings file
    const char* schedule;  // the cron line's first fields; null: no cron file
    std::string status;
  } cases[] = {
      {"03:30", "30 03 * * *", ""},
      {"02:00", "30 03 * * *",
       "The daily task runs at 03:30, not at the saved 02:00: save to schedule it again."},
      {"02:00", nullptr, "No daily task is scheduled: save to schedule it."},
      {nullptr, "30 03 * * *", ""},
  };
  for (const auto& c : cases) {
    Env::Default()->RemoveFile(SettingsPath());
    Env::Default()->RemoveFile(CronFile());
    if (c.saved) {
      program_.Write("ORV_ConsoleBackup.ini",
                     std::string("[Console Backup]\r\nBackup Time=") + c.saved + "\r\n");
    }
    if (c.schedule) WriteCronLine(c.schedule);
    SetupFormModel form;
    form.FormCreate();
    form.CheckDailyTask();
    const StatusTone tone = c.status.empty() ? StatusTone::kPlain : StatusTone::kFailure;
    EXPECT_EQ(form.Status(), (StatusLine{c.status, tone})) << (c.saved ? c.saved : "none");
  }
}

}  // namespace
}  // namespace orv
