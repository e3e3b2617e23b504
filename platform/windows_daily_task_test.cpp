// The daily task's command lines, messages and XML reading, checked in-process against
// tables: Wine's own scheduler tool can neither register a daily task nor list one as
// XML, so what the tool would be given and would give back is pinned down here, and the
// real start of a recording stand-in in the system folder by
// windows_daily_task_tool_test.cpp.
#include "platform/windows_daily_task.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

// Each case fixes the whole line, so a change to spacing, quoting or switch order fails here. The
// hour and minute pass through "%02d:%02d": 2 and 0 give "02:00", and 0 and 5 give "00:05". The
// path is wrapped as \"...\" inside the /tr quotes. That is how a path with blanks, an ampersand
// or UTF-8 bytes (the third case) reaches the task unchanged.
TEST(WindowsDailyTaskTest, TheCreateCommandLineIsTheToolsCharacterForCharacter) {
  const struct {
    DailyTask task;
    const char* line;
  } cases[] = {
      {{"ORV3 Scheduled Database Backup", "C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe", 2,
        0},
       "schtasks /create /tn \"ORV3 Scheduled Database Backup\" /tr "
       "\"\\\"C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe\\\"\" /sc daily /st 02:00 "
       "/ru SYSTEM /rl highest /f"},
      {{"ORV3 Scheduled Database Backup", "D:\\ORV3\\ORV_RoveRurare_Console.exe", 23, 59},
       "schtasks /create /tn \"ORV3 Scheduled Database Backup\" /tr "
       "\"\\\"D:\\ORV3\\ORV_RoveRurare_Console.exe\\\"\" /sc daily /st 23:59 /ru SYSTEM /rl "
       "highest /f"},
      {{"T", "C:\\Z\xC3\xBCrich & Co\\ORV_RoveRurare_Console.exe", 0, 5},
       "schtasks /create /tn \"T\" /tr \"\\\"C:\\Z\xC3\xBCrich & Co\\ORV_RoveRurare_Console.exe"
       "\\\"\" /sc daily /st 00:05 /ru SYSTEM /rl highest /f"},
  };
  // EXPECT_EQ on std::string compares byte for byte, so the UTF-8 bytes of the third case must
  // come through untouched.
  for (const auto& c : cases) EXPECT_EQ(CreateTaskCommandLine(c.task), c.line);
}

// The name goes between plain quotes and is not escaped, so a name holding a quote would break
// this line.
TEST(WindowsDailyTaskTest, TheQueryCommandLineAsksForTheNamedTasksXml) {
  EXPECT_EQ(QueryTaskCommandLine("ORV3 Scheduled Database Backup"),
            "schtasks /query /tn \"ORV3 Scheduled Database Backup\" /xml");
}

TEST(WindowsDailyTaskTest, MessagesAreTheWindowsWords) {
  // The code is printed with %d, so a negative code keeps its sign. 259 is kStillRunningCode, the
  // code RegisterDailyTask reports for a tool still running after the wait.
  EXPECT_EQ(ToolErrorText(1),
            "schtasks.exe reported an error (code 1). The task may not have been created.");
  EXPECT_EQ(ToolErrorText(259),
            "schtasks.exe reported an error (code 259). The task may not have been created.");
  EXPECT_EQ(ToolErrorText(-2147024891),
            "schtasks.exe reported an error (code -2147024891). The task may not have been "
            "created.");
  EXPECT_EQ(LaunchFailureText("The system cannot find the file specified.\r\n"),
            "Could not launch schtasks.exe: The system cannot find the file specified");
  // The trim loop strips the trailing "\n", "\r", " ", ".", " ", ".", " " one at a time, leaving
  // "Access is denied".
  EXPECT_EQ(LaunchFailureText("Access is denied . . \r\n"),
            "Could not launch schtasks.exe: Access is denied");
  // At most 256 characters of the system's words, a character of several bytes counted
  // once; what remains after the cut is trimmed too.
  const std::string long_text = std::string(251, 'x') + "\xC3\xBC\xC3\xBC. ." + "yyyy";
  // Counting characters: 251 x's, then ü as 252nd and 253rd, ".", " ", "." as 254th to 256th. The
  // first y would be the 257th and stops the copy. The trim then removes ". ." and leaves both ü's
  // whole.
  EXPECT_EQ(LaunchFailureText(long_text),
            "Could not launch schtasks.exe: " + std::string(251, 'x') + "\xC3\xBC\xC3\xBC");
  // Only ASCII bytes, so 256 bytes are kept of 300.
  EXPECT_EQ(LaunchFailureText(std::string(300, 'z')),
            "Could not launch schtasks.exe: " + std::string(256, 'z'));
}

// text as the bytes of UTF-16 (little-endian), with or without the byte order mark.
std::string Utf16Bytes(const std::u16string& text, bool bom) {
  // The mark is the bytes FF FE, the form ToolOutputText checks for before dropping the first
  // UTF-16 unit.
  std::string bytes = bom ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t c : text) {
    // Low byte first, then high byte: little-endian. A character outside the basic plane arrives
    // as two char16_t units and is written as two pairs.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

TEST(WindowsDailyTaskTest, TheToolsOutputIsReadInEitherEncoding) {
  std::string text;
  // With the mark, the first decoded unit is the mark itself; ToolOutputText drops it with
  // substr(1) before converting.
  ASSERT_TRUE(ToolOutputText(Utf16Bytes(u"<Task>Z\u00fcrich</Task>", true), &text));
  EXPECT_EQ(text, "<Task>Z\xC3\xBCrich</Task>");
  // No mark, but the second byte ('<' then zero) is zero, which selects the UTF-16 path. The
  // surrogate pair must come out as one four-byte UTF-8 character.
  ASSERT_TRUE(ToolOutputText(Utf16Bytes(u"<Task>\U0001F600</Task>", false), &text));
  EXPECT_EQ(text, "<Task>\xF0\x9F\x98\x80</Task>");
  // The second byte 'T' is not zero, so the OEM code page path runs; ASCII and the line break come
  // back as they went in.
  ASSERT_TRUE(ToolOutputText("<Task>plain</Task>\r\n", &text));
  EXPECT_EQ(text, "<Task>plain</Task>\r\n");
  // Empty input returns true at once with empty text.
  ASSERT_TRUE(ToolOutputText("", &text));
  EXPECT_EQ(text, "");
  // The second byte is zero, so UTF-16 is assumed, but 3 bytes cannot be whole units and the call
  // fails.
  EXPECT_FALSE(ToolOutputText(std::string("<\0T", 3), &text));
}

// A definition as the tool lists a task that ScheduleDailyTask registered, with the
// given pieces in place of the trigger, the action and the principal.
std::string Definition(const std::string& trigger, const std::string& action,
                       const std::string& principal =
                           "<UserId>S-1-5-18</UserId>\r\n"
                           "<RunLevel>HighestAvailable</RunLevel>") {
  // The XML comment holding a BootTrigger sits before the real Triggers. The cases that pass show
  // the parser ignores commented-out markup, or it would count a second trigger. The
  // Settings-level Enabled followed by the Idle line is the one the disabled-task check at the end
  // edits.
  return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
         "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
         "\r\n  <RegistrationInfo>\r\n    <Date>2024-05-01T10:00:00</Date>\r\n"
         "    <URI>\\ORV3 Scheduled Database Backup</URI>\r\n  </RegistrationInfo>\r\n"
         "  <!-- <Triggers><BootTrigger/></Triggers> -->\r\n"
         "  <Triggers>\r\n" +
         trigger +
         "\r\n  </Triggers>\r\n  <Settings>\r\n    <Enabled>true</Enabled>\r\n"
         "    <IdleSettings><Duration>PT10M</Duration></IdleSettings>\r\n  </Settings>\r\n"
         "  <Principals>\r\n    <Principal id=\"Author\">\r\n" +
         principal +
         "\r\n    </Principal>\r\n  </Principals>\r\n"
         "  <Actions Context=\"Author\">\r\n" +
         action + "\r\n  </Actions>\r\n</Task>\r\n";
}

// Start 02:30, trigger enabled, interval of 1 day: the trigger every passing case builds on.
const char kDaily[] =
    "<CalendarTrigger><StartBoundary>2024-05-01T02:30:00</StartBoundary>"
    "<Enabled>true</Enabled><ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>"
    "</CalendarTrigger>";
// The path in quotes and no Arguments element, which the parser must strip to the bare path.
const char kRun[] =
    "<Exec><Command>\"C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe\"</Command></Exec>";

TEST(WindowsDailyTaskTest, ADailyTaskIsReadFromItsDefinition) {
  const struct {
    std::string xml;
    const char* program;
    int hour;
    int minute;
  } cases[] = {
      {Definition(kDaily, kRun), "C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe", 2, 30},
      // The path unquoted, escapes in it, a time zone after the start time, no interval
      // (every day), an empty argument list, the account by name.
      {Definition("<CalendarTrigger>\r\n<StartBoundary>2023-01-09T23:05:00+01:00"
                  "</StartBoundary>\r\n<ScheduleByDay/>\r\n</CalendarTrigger>",
                  "<Exec>\r\n<Command>C:\\A &amp; B\\Z&#252;rich&#x2F;x.exe</Command>\r\n"
                  "<Arguments></Arguments>\r\n</Exec>",
                  "<UserId>NT AUTHORITY\\System</UserId><RunLevel>HighestAvailable</RunLevel>"),
       "C:\\A & B\\Z\xC3\xBCrich/x.exe", 23, 5},
      {Definition("<CalendarTrigger><StartBoundary>2024-05-01T00:00:00</StartBoundary>"
                  "<ScheduleByDay><DaysInterval> 1 </DaysInterval></ScheduleByDay>"
                  "</CalendarTrigger>",
                  kRun, "<UserId>SYSTEM</UserId><RunLevel>HighestAvailable</RunLevel>"),
       "C:\\Program Files\\ORV3\\ORV_RoveRurare_Console.exe", 0, 0},
  };
  for (const auto& c : cases) {
    DailyTask task;
    // ParseTaskXml sets only program, hour and minute, so the name given beforehand must survive.
    task.name = "kept";
    std::string reason;
    ASSERT_TRUE(ParseTaskXml(c.xml, &task, &reason)) << reason << "\n" << c.xml;
    EXPECT_EQ(task.name, "kept");
    EXPECT_EQ(task.program, c.program);
    EXPECT_EQ(task.hour, c.hour);
    EXPECT_EQ(task.minute, c.minute);
  }
}

// Each reason is a phrase meant to follow the task's name, as ReadRegisteredDailyTask joins them.
// An hour of 24 counts as no start time at all. A quoted path followed by another word is not one
// program, while a separate Arguments element gets its own reason.
TEST(WindowsDailyTaskTest, WhatIsNotTheDailyTaskSaysWhy) {
  const char kSystem[] = "<UserId>S-1-5-18</UserId><RunLevel>HighestAvailable</RunLevel>";
  const struct {
    std::string xml;
    const char* reason;
  } cases[] = {
      {"", "is not a task definition the tool can list"},
      {"<Task><Triggers>", "is not a task definition the tool can list"},
      {Definition("", kRun), "has no trigger"},
      {Definition(std::string(kDaily) + kDaily, kRun), "has more than one trigger"},
      {Definition("<BootTrigger><Enabled>true</Enabled></BootTrigger>", kRun),
       "is not started at a time of day"},
      {Definition("<CalendarTrigger><StartBoundary>2024-05-01T02:30:00</StartBoundary>"
                  "<Enabled>false</Enabled><ScheduleByDay/></CalendarTrigger>",
                  kRun),
       "has its trigger disabled"},
      {Definition("<CalendarTrigger><StartBoundary>2024-05-01T02:30:00</StartBoundary>"
                  "<ScheduleByDay><DaysInterval>2</DaysInterval></ScheduleByDay>"
                  "</CalendarTrigger>",
                  kRun),
       "does not run every day"},
      {Definition("<CalendarTrigger><StartBoundary>2024-05-01T02:30:00</StartBoundary>"
                  "<ScheduleByWeek><WeeksInterval>1</WeeksInterval></ScheduleByWeek>"
                  "</CalendarTrigger>",
                  kRun),
       "does not run every day"},
      {Definition("<CalendarTrigger><ScheduleByDay/></CalendarTrigger>", kRun),
       "has no start time"},
      {Definition("<CalendarTrigger><StartBoundary>2024-05-01T24:00:00</StartBoundary>"
                  "<ScheduleByDay/></CalendarTrigger>",
                  kRun),
       "has no start time"},
      {Definition(kDaily, std::string(kRun) + kRun), "does not start one program"},
      {Definition(kDaily, "<SendEmail><To>x</To></SendEmail>"), "does not start one program"},
      {Definition(kDaily, "<Exec><Command></Command></Exec>"), "does not start one program"},
      {Definition(kDaily, "<Exec><Command>\"C:\\a.exe\" \"x\"</Command></Exec>"),
       "does not start one program"},
      {Definition(kDaily, "<Exec><Command>C:\\a.exe</Command><Arguments>/x</Arguments></Exec>"),
       "starts its program with arguments"},
      {Definition(kDaily, kRun,
                  "<UserId>S-1-5-21-1-2-3-1001</UserId>"
                  "<RunLevel>HighestAvailable</RunLevel>"),
       "does not run as SYSTEM with the highest rights"},
      {Definition(kDaily, kRun, "<UserId>S-1-5-18</UserId><RunLevel>LeastPrivilege</RunLevel>"),
       "does not run as SYSTEM with the highest rights"},
      {Definition(kDaily, kRun, "<UserId>S-1-5-18</UserId>"),
       "does not run as SYSTEM with the highest rights"},
  };
  // Each failure must give exactly its phrase and leave the program unset.
  for (const auto& c : cases) {
    DailyTask task;
    std::string reason;
    EXPECT_FALSE(ParseTaskXml(c.xml, &task, &reason)) << c.xml;
    EXPECT_EQ(reason, c.reason) << c.xml;
    EXPECT_EQ(task.program, "");
  }
  // A task switched off as a whole.
  std::string xml = Definition(kDaily, kRun, kSystem);
  // The string searched for is 23 characters long, the length of "<Enabled>true</Enabled>".
  // Searching with the following Idle line picks the Settings flag, not the trigger's, so only the
  // task as a whole is switched off.
  xml.replace(xml.find("<Enabled>true</Enabled>\r\n    <Idle"), 23, "<Enabled>false</Enabled>");
  DailyTask task;
  std::string reason;
  EXPECT_FALSE(ParseTaskXml(xml, &task, &reason));
  EXPECT_EQ(reason, "is disabled");
}

}  // namespace
}  // namespace orv
