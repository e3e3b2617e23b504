// The daily task on Windows, as the system's task scheduler tool registers and lists it:
// schtasks.exe, always started by its full path in the system folder (the bare name
// would be looked for in the program's and the current folder first), without a window.
// The "Schedule" service is the one that starts the task. Windows only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/daily_task.h"

namespace orv {

// The scheduler tool's file name in the system folder, and how long it is waited for.
inline constexpr char kSchedulerToolName[] = "schtasks.exe";
inline constexpr unsigned long kSchedulerToolWaitMs = 10000;
// The exit code read from a process that has not ended yet.
inline constexpr int kStillRunningCode = 259;

// The command line that registers task: "schtasks /create /tn \"<name>\" /tr
// \"\\\"<program>\\\"\" /sc daily /st HH:MM /ru SYSTEM /rl highest /f". The task's action
// is the quoted path, so that a path with blanks works; it gets no arguments and no
// start-in folder; /f replaces a task of the same name.
std::string CreateTaskCommandLine(const DailyTask& task);

// The command line that lists the task registered under name as its XML definition.
std::string QueryTaskCommandLine(const std::string& name);

// What the tool's start failing is reported as: "Could not launch schtasks.exe: " and
// the system's words for the failure, cut to 256 characters and freed of trailing
// blanks, line breaks and full stops.
std::string LaunchFailureText(const std::string& system_text);

// What a registration the tool ended with exit_code (not 0) is reported as.
std::string ToolErrorText(int exit_code);

// The tool's output as UTF-8: UTF-16 (little-endian) when it begins with the byte order
// mark or its second byte is zero, otherwise text in the OEM code page, which the tool
// writes to a pipe despite its XML declaring UTF-16. False when it cannot be converted.
bool ToolOutputText(std::string_view bytes, std::string* text);

// Reads a task's XML definition (as UTF-8) as ScheduleDailyTask registers it: one
// calendar trigger every day at a start time, enabled, one program started without
// arguments (its path in quotes or not), run as SYSTEM with the highest rights. Sets
// task's program, hour and minute; false with a phrase that follows the task's name
// ("has no start time") otherwise.
bool ParseTaskXml(std::string_view xml, DailyTask* task, std::string* reason);

// Starts the tool to register task and waits at most kSchedulerToolWaitMs for it: true
// when it ended with 0; false with LaunchFailureText or ToolErrorText otherwise (a tool
// still running after the wait reports kStillRunningCode). The tool is never ended here.
bool RegisterDailyTask(const DailyTask& task, std::string* reason);

// Starts the tool to list the task named name and reads its definition: true with *task
// set, or true with *task empty when the tool says no task has that name; false with the
// reason otherwise. A listing still running after the wait is ended.
bool ReadRegisteredDailyTask(const std::string& name, std::optional<DailyTask>* task,
                             std::string* reason);

// Whether the service manager reports the "Schedule" service as running.
bool SchedulerServiceRunning();

}  // namespace orv
