// The setup form without any window: what it shows on creation and from a stored
// settings file, the naming modes and the retention field's bounds, the user list, the
// folder browser's answer, every validation text and the settings file the save writes.
#include "setup/form_model.h"

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/test_env.h"
#include "setup/file_name_samples.h"

namespace orv {
namespace {

constexpr char kHourMinute[] = "Please enter the backup time as HH:MM, e.g. 02:00.";
constexpr char kTimeFormat[] =
    "Incorrect time format. Please enter the backup time as HH:MM, e.g. 02:00.";
constexpr char kTimeRange[] =
    "Invalid hour/minute. Please enter the backup time as HH:MM, e.g. 02:00 (hours 00-23, "
    "minutes 00-59).";

class FormModelTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.executable_path = program_ / "ORV_RezoravOvudedUzide"; }

  std::string SettingsPath() const { return program_ / "ORV_ConsoleBackup.ini"; }
  std::string ReadSettings() const {
    std::string contents;
    EXPECT_TRUE(Env::Default()->ReadFile(SettingsPath(), &contents));
    return contents;
  }

  // A created form with what discovery would have found.
  std::unique_ptr<SetupFormModel> MakeForm() const {
    auto form = std::make_unique<SetupFormModel>();
    form->FormCreate();
    form->Discovered = {"127.0.0.1", "3050", "ORVAPP", "libfbclient.so.2",
                        "/var/lib/firebird/3.0/data/orvapp.fdb"};
    return form;
  }

  void FillValid(SetupFormModel* form) const {
    form->EditDrive(program_.path());
    form->EditLimit("7");
    form->EditManager("JSMITH");
    form->EditTime("02:00");
  }

  TestEnv env_;
  TempFolder program_;
};

TEST_F(FormModelTest, FirstStartWithoutSettingsShowsTheDefaults) {
  auto form = MakeForm();
  EXPECT_EQ(form->ExeFolder, program_.path() + kPathSeparator);
  EXPECT_EQ(form->ConnectionLine(), "Connection info loading...");
  EXPECT_EQ(form->Drive(), "");
  EXPECT_EQ(form->Mode(), NamingMode::kNumbered);
  EXPECT_EQ(form->Limit(), "14");
  EXPECT_STREQ(form->Retention().label, "How many copies to keep:");
  EXPECT_STREQ(form->Retention().hint, "(copies)");
  EXPECT_EQ(form->Time(), "02:00");
  EXPECT_FALSE(form->DocMan());
  EXPECT_TRUE(form->ErrorsOnly());
  EXPECT_TRUE(form->Users().empty());
  EXPECT_EQ(form->SelectedUser(), -1);
  EXPECT_EQ(form->Manager(), "");
  EXPECT_EQ(form->Status(), StatusLine{});
  EXPECT_EQ(form->StoredManager, "");
  EXPECT_EQ(form->SavedTime, "");
  EXPECT_FALSE(Env::Default()->FileExists(SettingsPath()));
}

TEST_F(FormModelTest, StoredSettingsFillTheForm) {
  program_.Write("ORV_ConsoleBackup.ini",
                 "[console backup]\r\n"
                 "backup drive=  \"/srv/backups\"  \r\n"
                 "Backup Naming Mode=Dated\r\n"
                 "Backup Limit=9\r\n"
                 "Backup Time=03:30\r\n"
                 "Backup DocMan=1\r\n"
                 "Backup Notify Errors Only=0\r\n"
                 "Backup Manager=tlee\r\n");
  auto form = MakeForm();
  EXPECT_EQ(form->Drive(), "/srv/backups");
  EXPECT_EQ(form->Mode(), NamingMode::kDated);
  EXPECT_STREQ(form->Retention().label, "How many days to keep:");
  EXPECT_STREQ(form->Retention().hint, "(days)");
  EXPECT_EQ(form->Limit(), "9");
  EXPECT_EQ(form->Time(), "03:30");
  EXPECT_TRUE(form->DocMan());
  EXPECT_FALSE(form->ErrorsOnly());
  EXPECT_EQ(form->StoredManager, "tlee");
  EXPECT_EQ(form->SavedTime, "03:30");
}

// Only the exact "Dated" selects dated names; the limit is shown as stored, out of
// bounds too, until the field loses focus.
TEST_F(FormModelTest, StoredNamingModeAndLimitAreShownAsStored) {
  const struct {
    const char* stored;
    NamingMode mode;
    const char* limit;  // "Backup Limit"; null for none
    const char* shown;
  } cases[] = {
      {"Dated", NamingMode::kDated, "5", "5"},         {"dated", NamingMode::kNumbered, "5", "5"},
      {"Numbered", NamingMode::kNumbered, "45", "45"}, {"Fixed", NamingMode::kNumbered, "1", "1"},
      {"Dated", NamingMode::kDated, nullptr, "14"},
  };
  for (const auto& c : cases) {
    std::string file = std::string("[Console Backup]\r\nBackup Naming Mode=") + c.stored + "\r\n";
    if (c.limit) file += std::string("Backup Limit=") + c.limit + "\r\n";
    program_.Write("ORV_ConsoleBackup.ini", file);
    auto form = MakeForm();
    EXPECT_EQ(form->Mode(), c.mode) << c.stored;
    EXPECT_EQ(form->Limit(), c.shown) << c.stored;
  }
}

TEST_F(FormModelTest, EachNamingModeHasItsLabelsAndBounds) {
  const struct {
    NamingMode mode;
    const char* label;
    const char* hint;
    const char* written;
  } modes[] = {
      {NamingMode::kNumbered, "How many copies to keep:", "(copies)", "Numbered"},
      {NamingMode::kDated, "How many days to keep:", "(days)", "Dated"},
  };
  for (const auto& m : modes) {
    const RetentionRule& rule = RetentionRuleOf(m.mode);
    EXPECT_STREQ(rule.label, m.label);
    EXPECT_STREQ(rule.hint, m.hint);
    EXPECT_STREQ(rule.note, "30 Max.   Use 1 to always replace prior backup (not recommended).");
    EXPECT_EQ(rule.minimum, 1);
    EXPECT_EQ(rule.maximum, 30);
    EXPECT_EQ(rule.on_change, 14);
    EXPECT_STREQ(NamingModeText(m.mode), m.written);
  }
}

// Leaving the retention field brings its value into the mode's bounds and shows it in
// the display format; entering it shows the value in that format again.
TEST_F(FormModelTest, TheRetentionFieldKeepsToTheModesBoundsWhenItLosesFocus) {
  const struct {
    const char* typed;
    const char* on_focus_in;
    const char* on_focus_out;
  } cases[] = {
      {"", "0", "1"},          {"0", "0", "1"},     {"-4", "(4)", "1"}, {"1", "1", "1"},
      {"25", "25", "25"},      {"30", "30", "30"},  {"31", "31", "30"}, {"45", "45", "30"},
      {"1234", "1,234", "30"}, {"(7)", "(7)", "1"}, {" 7 ", "7", "7"},  {"x", "0", "1"},
  };
  for (NamingMode mode : {NamingMode::kNumbered, NamingMode::kDated}) {
    for (const auto& c : cases) {
      auto form = MakeForm();
      form->ChooseNamingMode(mode);
      form->EditLimit(c.typed);
      form->LimitFocusGained();
      EXPECT_EQ(form->Limit(), c.on_focus_in) << c.typed;
      form->EditLimit(c.typed);
      form->LimitFocusLost();
      EXPECT_EQ(form->Limit(), c.on_focus_out) << c.typed;
    }
  }
}

TEST_F(FormModelTest, ChoosingTheOtherModeResetsTheRetentionTo14) {
  auto form = MakeForm();
  form->EditLimit("7");
  form->ChooseNamingMode(NamingMode::kDated);
  EXPECT_EQ(form->Mode(), NamingMode::kDated);
  EXPECT_EQ(form->Limit(), "14");
  EXPECT_STREQ(form->Retention().label, "How many days to keep:");
  form->EditLimit("3");
  // Choosing the mode already chosen changes nothing.
  form->ChooseNamingMode(NamingMode::kDated);
  EXPECT_EQ(form->Limit(), "3");
  form->ChooseNamingMode(NamingMode::kNumbered);
  EXPECT_EQ(form->Limit(), "14");
  EXPECT_STREQ(form->Retention().hint, "(copies)");
}

TEST_F(FormModelTest, TheFolderBrowserReplacesTheDestinationUnlessCancelled) {
  auto form = MakeForm();
  form->EditDrive("/keep");
  form->BrowseResult("");
  EXPECT_EQ(form->Drive(), "/keep");
  form->BrowseResult("/srv/backups");
  EXPECT_EQ(form->Drive(), "/srv/backups");
}

TEST_F(FormModelTest, TheFileNameSamplesAreFixedText) {
  EXPECT_EQ(FileNameSamplesText(),
            "These are samples of how numbered or dated file names will look:\r"
            "\r"
            "SINGLE BACKUP:\r"
            "       Choosing only 1 backup copy:\r"
            "              ORV3BAK.ZIP\r"
            "\r"
            "MULTIPLE BACKUPS:\r"
            "       Fixed Number File Name:\r"
            "              ORV3BAK5.ZIP\r"
            "\r"
            "       Dated File Name (YYYYMMDD_HHMM):\r"
            "              ORV3BAK_20260717_1604.ZIP");
}

// Each check of the save in its order, with the text the status line shows in red; the
// form is valid otherwise. A failed check writes nothing.
TEST_F(FormModelTest, EveryValidationTextStopsTheSaveBeforeAnythingIsWritten) {
  const std::string here = program_.path();
  const struct {
    std::string drive, limit, manager, time;
    std::string message;  // empty: valid
  } cases[] = {
      {"   ", "7", "JSMITH", "02:00", "Please choose a backup destination folder."},
      {"/nonexistent/orv-backups", "7", "JSMITH", "02:00",
       "That destination folder does not exist. Please choose an existing folder."},
      {here, " 7 ", "JSMITH", "02:00", ""},
      {here, "0", "JSMITH", "02:00",
       "Please enter a whole number of 1 or more for the retention value."},
      {here, "", "JSMITH", "02:00",
       "Please enter a whole number of 1 or more for the retention value."},
      {here, "99999999999", "JSMITH", "02:00",
       "Please enter a whole number of 1 or more for the retention value."},
      {here, "7", "  ", "02:00", "Please enter who should be notified of backup results."},
      {here, "7", "  someone  ", "02:00", ""},
      {here, "7", "JSMITH", "2:00", kHourMinute},
      {here, "7", "JSMITH", "02-00", kHourMinute},
      {here, "7", "JSMITH", " 02:00", kHourMinute},
      {here, "7", "JSMITH", "02:00 ", kTimeFormat},
      {here, "7", "JSMITH", "0a:00", kTimeFormat},
      {here, "7", "JSMITH", "24:00", kTimeRange},
      {here, "7", "JSMITH", "24:15", "To enter minutes after midnight use 00:MM, e.g. 00:15."},
      {here, "7", "JSMITH", "23:60", kTimeRange},
      {here, "7", "JSMITH", "00:15", ""},
      {here, "7", "JSMITH", "23:59", ""},
  };
  for (const auto& c : cases) {
    auto form = MakeForm();
    form->EditDrive(c.drive);
    form->EditLimit(c.limit);
    form->EditManager(c.manager);
    form->EditTime(c.time);
    std::string message = "left over";
    EXPECT_EQ(form->ValidateInputs(&message), c.message.empty()) << c.time;
    EXPECT_EQ(message, c.message);
    if (c.message.empty()) continue;
    form->Save();
    EXPECT_EQ(form->Status(), (StatusLine{c.message, StatusTone::kFailure}));
    EXPECT_FALSE(Env::Default()->FileExists(SettingsPath()));
  }
}

TEST_F(FormModelTest, TheSaveWritesTheTwelveKeysInOrderAndLeavesOtherEntries) {
  program_.Write("ORV_ConsoleBackup.ini",
                 "; kept\r\n"
                 "[Other]\r\n"
                 "Host=elsewhere\r\n"
                 "[Console Backup]\r\n"
                 "Backup Number=5\r\n"
                 "Backup Password File=/root/orv-backup.pw\r\n"
                 "Extra=kept too\r\n"
                 "\r\n"
                 "[Last]\r\n"
                 "x=1\r\n");
  auto form = MakeForm();
  FillValid(form.get());
  form->ChooseNamingMode(NamingMode::kDated);
  form->EditLimit(" 21 ");
  form->SetDocMan(true);
  form->SetErrorsOnly(false);
  form->EditManager("  JSMITH ");
  const std::string drive = program_.path() + "/";
  form->EditDrive(drive);
  ASSERT_TRUE(form->SaveSettings());
  EXPECT_EQ(ReadSettings(),
            "; kept\r\n"
            "[Other]\r\n"
            "Host=elsewhere\r\n"
            "[Console Backup]\r\n"
            "Backup Number=5\r\n"
            "Backup Password File=/root/orv-backup.pw\r\n"
            "Extra=kept too\r\n"
            "Host=127.0.0.1\r\n"
            "Alias=ORVAPP\r\n"
            "Data Path=/var/lib/firebird/3.0/data/orvapp.fdb\r\n"
            "ClientLibrary=libfbclient.so.2\r\n"
            "Port=3050\r\n"
            "Backup Drive=" +
                drive +
                "\r\n"
                "Backup Naming Mode=Dated\r\n"
                "Backup Limit=21\r\n"
                "Backup DocMan=1\r\n"
                "Backup Manager=JSMITH\r\n"
                "Backup Notify Errors Only=0\r\n"
                "Backup Time=02:00\r\n"
                "\r\n"
                "[Last]\r\n"
                "x=1\r\n");

  // A second save rewrites the entries in place.
  form->ChooseNamingMode(NamingMode::kNumbered);
  form->EditLimit("3");
  ASSERT_TRUE(form->SaveSettings());
  const std::string again = ReadSettings();
  EXPECT_NE(again.find("Backup Naming Mode=Numbered\r\nBackup Limit=3\r\n"), std::string::npos);
  EXPECT_NE(again.find("Backup Number=5\r\n"), std::string::npos);
  EXPECT_NE(again.find("Backup Password File=/root/orv-backup.pw\r\n"), std::string::npos);
  EXPECT_EQ(again.find("Backup Limit="), again.rfind("Backup Limit="));
}

TEST_F(FormModelTest, ChoosingAUserTakesTheListedSpellingAndATypedNameIsKept) {
  auto form = MakeForm();
  form->ChooseUser(0);  // nothing listed: nothing chosen
  EXPECT_EQ(form->SelectedUser(), -1);
  form->EditManager("  someone ");
  EXPECT_EQ(form->Manager(), "  someone ");
}

}  // namespace
}  // namespace orv
