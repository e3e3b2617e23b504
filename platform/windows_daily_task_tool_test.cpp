// The scheduler tool really started: run only by windows_daily_task_wine_test.py, in a
// Wine prefix of its own whose system folder holds the recording stand-in
// (test_scheduler_tool.cpp) as schtasks.exe, since Wine's own tool can neither register
// a daily task nor list one as XML. The stand-in records the command line that reached it
// and answers with the exit code and output each test chooses.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/test_env.h"
#include "platform/windows_daily_task.h"
#include "platform/windows_text.h"

namespace orv {
namespace {

// The system folder's schtasks.exe, as the system names it.
std::string SystemToolPath() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  return Utf8FromWide(std::wstring(folder, length)) + "\\schtasks.exe";
}

// A fresh folder the stand-in records into and takes its answers from.
class StandIn {
 public:
  StandIn() { Env::Default()->SetEnvVar("ORV_STAND_IN_FOLDER", folder_.path()); }
  ~StandIn() { Env::Default()->SetEnvVar("ORV_STAND_IN_FOLDER", ""); }
  void Answer(const std::string& file, const std::string& contents) {
    folder_.Write(file, contents);
  }
  std::string Recorded(const std::string& file) { return FileContents(folder_ / file); }
  bool Started() { return Env::Default()->FileExists(folder_ / "command_line.txt"); }

 private:
  TempFolder folder_;
};

DailyTask Task() {
  DailyTask task;
  task.name = "ORV3 Scheduled Database Backup";
  task.program = "C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe";
  task.hour = 2;
  task.minute = 5;
  return task;
}

TEST(WindowsDailyTaskToolTest, TheToolInTheSystemFolderGetsTheCommandLineUnchanged) {
  StandIn tool;
  std::string reason = "earlier text";
  EXPECT_TRUE(Env::Default()->ScheduleDailyTask(Task(), &reason));
  EXPECT_EQ(reason, "");
  EXPECT_EQ(tool.Recorded("command_line.txt"),
            "schtasks /create /tn \"ORV3 Scheduled Database Backup\" /tr "
            "\"\\\"C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe\\\"\" /sc daily /st 02:05 "
            "/ru SYSTEM /rl highest /f");
  EXPECT_EQ(tool.Recorded("module.txt"), SystemToolPath());
  // STARTF_USESHOWWINDOW with SW_HIDE.
  EXPECT_EQ(tool.Recorded("startup.txt"), "1 0");
}

TEST(WindowsDailyTaskToolTest, TheProgramsFolderIsNotSearched) {
  // A schtasks.exe in the current folder is not the one started.
  TempFolder current;
  const std::string before = Env::Default()->CurrentDirectory();
  ASSERT_TRUE(Env::Default()->ChangeCurrentFolder(current.path()));
  current.Write("schtasks.exe", "not a program");
  StandIn tool;
  std::string reason;
  EXPECT_TRUE(Env::Default()->ScheduleDailyTask(Task(), &reason)) << reason;
  EXPECT_EQ(tool.Recorded("module.txt"), SystemToolPath());
  ASSERT_TRUE(Env::Default()->ChangeCurrentFolder(before));
}

TEST(WindowsDailyTaskToolTest, ANonZeroExitCodeIsReported) {
  const struct {
    const char* code;
    const char* reason;
  } cases[] = {
      {"1", "schtasks.exe reported an error (code 1). The task may not have been created."},
      {"-1", "schtasks.exe reported an error (code -1). The task may not have been created."},
      {"-2147024891",
       "schtasks.exe reported an error (code -2147024891). The task may not have been created."},
  };
  for (const auto& c : cases) {
    StandIn tool;
    tool.Answer("exit_code.txt", c.code);
    std::string reason;
    EXPECT_FALSE(Env::Default()->ScheduleDailyTask(Task(), &reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_TRUE(tool.Started());
  }
}

TEST(WindowsDailyTaskToolTest, AToolStillRunningAfterTheWaitReportsTheStillRunningCode) {
  StandIn tool;
  // Longer than the wait; the tool is left to end by itself.
  tool.Answer("sleep.txt", "13000");
  std::string reason;
  EXPECT_FALSE(Env::Default()->ScheduleDailyTask(Task(), &reason));
  EXPECT_EQ(reason,
            "schtasks.exe reported an error (code 259). The task may not have been created.");
}

TEST(WindowsDailyTaskToolTest, AToolThatCannotBeStartedIsReportedWithTheSystemsWords) {
  const std::string tool = SystemToolPath();
  const std::string aside = tool + ".aside";
  ASSERT_TRUE(Env::Default()->RenameFile(tool, aside));
  StandIn stand_in;
  std::string reason;
  const bool scheduled = Env::Default()->ScheduleDailyTask(Task(), &reason);
  ASSERT_TRUE(Env::Default()->RenameFile(aside, tool));
  EXPECT_FALSE(scheduled);
  EXPECT_EQ(reason, LaunchFailureText(WindowsErrorReason(ERROR_FILE_NOT_FOUND)));
  EXPECT_FALSE(stand_in.Started());
}

// The definition the tool lists for a task that ScheduleDailyTask registered.
const char kListed[] =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
    "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
    "  <RegistrationInfo><URI>\\ORV3 Scheduled Database Backup</URI></RegistrationInfo>\r\n"
    "  <Triggers>\r\n    <CalendarTrigger>\r\n"
    "      <StartBoundary>2024-05-01T02:05:00</StartBoundary>\r\n"
    "      <Enabled>true</Enabled>\r\n"
    "      <ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>\r\n"
    "    </CalendarTrigger>\r\n  </Triggers>\r\n"
    "  <Principals><Principal id=\"Author\"><UserId>S-1-5-18</UserId>"
    "<RunLevel>HighestAvailable</RunLevel></Principal></Principals>\r\n"
    "  <Settings><Enabled>true</Enabled></Settings>\r\n"
    "  <Actions Context=\"Author\"><Exec>"
    "<Command>\"C:\\Program Files\\ORV3\\Z\xC3\xBCrich\\ORV_RoveRurare_Console.exe\"</Command>"
    "</Exec></Actions>\r\n</Task>\r\n";

std::string Utf16WithMark(const std::string& text) {
  std::wstring wide;
  EXPECT_TRUE(WideFromUtf8(text, &wide));
  std::string bytes("\xFF\xFE", 2);
  for (wchar_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

TEST(WindowsDailyTaskToolTest, TheRegisteredTaskIsReadFromTheToolsListing) {
  StandIn tool;
  tool.Answer("stdout.bin", Utf16WithMark(kListed));
  std::optional<DailyTask> task;
  std::string reason;
  ASSERT_TRUE(Env::Default()->ReadDailyTask("ORV3 Scheduled Database Backup", &task, &reason))
      << reason;
  EXPECT_EQ(tool.Recorded("command_line.txt"),
            "schtasks /query /tn \"ORV3 Scheduled Database Backup\" /xml");
  EXPECT_EQ(tool.Recorded("module.txt"), SystemToolPath());
  EXPECT_EQ(tool.Recorded("startup.txt"), "1 0");
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->name, "ORV3 Scheduled Database Backup");
  EXPECT_EQ(task->program, "C:\\Program Files\\ORV3\\Z\xC3\xBCrich\\ORV_RoveRurare_Console.exe");
  EXPECT_EQ(task->hour, 2);
  EXPECT_EQ(task->minute, 5);
}

TEST(WindowsDailyTaskToolTest, ATaskTheToolDoesNotHoldIsNone) {
  StandIn tool;
  tool.Answer("stderr.bin", "ERROR: " + WindowsErrorReason(ERROR_FILE_NOT_FOUND) + ".\r\n");
  tool.Answer("exit_code.txt", "1");
  std::optional<DailyTask> task = Task();
  std::string reason;
  EXPECT_TRUE(Env::Default()->ReadDailyTask("ORV3 Scheduled Database Backup", &task, &reason));
  EXPECT_FALSE(task.has_value());
}

TEST(WindowsDailyTaskToolTest, AListingThatFailsOtherwiseSaysWhatTheToolSaid) {
  StandIn tool;
  tool.Answer("stderr.bin", "ERROR: " + WindowsErrorReason(ERROR_ACCESS_DENIED) + ".\r\n");
  tool.Answer("exit_code.txt", "1");
  std::optional<DailyTask> task;
  std::string reason;
  EXPECT_FALSE(Env::Default()->ReadDailyTask("ORV3 Scheduled Database Backup", &task, &reason));
  EXPECT_EQ(reason,
            "schtasks.exe could not list the task \"ORV3 Scheduled Database Backup\" "
            "(code 1): ERROR: " +
                WindowsErrorReason(ERROR_ACCESS_DENIED));
}

TEST(WindowsDailyTaskToolTest, AListedTaskThatIsNotDailySaysWhy) {
  StandIn tool;
  std::string weekly = kListed;
  const size_t day = weekly.find("<ScheduleByDay>");
  weekly.replace(day, weekly.find("</ScheduleByDay>") + 16 - day,
                 "<ScheduleByWeek><WeeksInterval>1</WeeksInterval></ScheduleByWeek>");
  tool.Answer("stdout.bin", Utf16WithMark(weekly));
  std::optional<DailyTask> task;
  std::string reason;
  EXPECT_FALSE(Env::Default()->ReadDailyTask("ORV3 Scheduled Database Backup", &task, &reason));
  EXPECT_EQ(reason, "the task \"ORV3 Scheduled Database Backup\" does not run every day");
}

// Waits, a bounded number of times, for the service to reach state.
bool ServiceReaches(SC_HANDLE service, DWORD state) {
  for (int i = 0; i < 300; ++i) {
    SERVICE_STATUS status = {};
    if (!::QueryServiceStatus(service, &status)) return false;
    if (status.dwCurrentState == state) return true;
    ::Sleep(100);
  }
  return false;
}

// Wine's Task Scheduler service takes no stop request once started: the answer is checked
// before and after it starts.
TEST(WindowsDailyTaskToolTest, TheSchedulerRunsWhileItsServiceDoes) {
  SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(manager, nullptr);
  SC_HANDLE service = ::OpenServiceW(manager, L"Schedule", SERVICE_START | SERVICE_QUERY_STATUS);
  ASSERT_NE(service, nullptr);
  // The test's own prefix starts with the service stopped: Wine starts it on demand.
  SERVICE_STATUS status = {};
  ASSERT_TRUE(::QueryServiceStatus(service, &status));
  ASSERT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_FALSE(Env::Default()->IsSchedulerRunning());
  ASSERT_TRUE(::StartServiceW(service, 0, nullptr));
  ASSERT_TRUE(ServiceReaches(service, SERVICE_RUNNING));
  EXPECT_TRUE(Env::Default()->IsSchedulerRunning());
  ::CloseServiceHandle(service);
  ::CloseServiceHandle(manager);
}

}  // namespace
}  // namespace orv
