// The daily task through the scheduler tool: its command lines and messages, starting it
// from the system folder without a window, reading what it writes, and the state of the
// service that starts the task.
#include "platform/windows_daily_task.h"

#include <windows.h>

#include <cstdio>
#include <thread>

#include "platform/windows_text.h"

namespace orv {
namespace {

// The full path of the scheduler tool in the system folder; empty when the system does
// not say where that folder is.
std::wstring ToolPath() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring wide_name;
  WideFromUtf8(kSchedulerToolName, &wide_name);
  return std::wstring(folder, length) + L"\\" + wide_name;
}

// Startup information that shows no window of any kind.
STARTUPINFOW HiddenStartup() {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  return startup;
}

// Starts the tool with command_line; false with LaunchFailureText when it cannot be.
bool StartTool(const std::string& command_line, STARTUPINFOW* startup, bool inherit,
               PROCESS_INFORMATION* started, std::string* reason) {
  const std::wstring tool = ToolPath();
  std::wstring line;
  if (tool.empty()) {
    *reason = LaunchFailureText(WindowsErrorReason(::GetLastError()));
    return false;
  }
  if (!WideFromUtf8(command_line, &line)) {
    *reason = LaunchFailureText(WindowsErrorReason(ERROR_NO_UNICODE_TRANSLATION));
    return false;
  }
  // CreateProcessW may write into the command line: it gets a buffer of its own.
  if (!::CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, inherit ? TRUE : FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, startup, started)) {
    *reason = LaunchFailureText(WindowsErrorReason(::GetLastError()));
    return false;
  }
  return true;
}

// Reads what arrives on read_end until every writer has closed it.
void ReadAll(HANDLE read_end, std::string* bytes) {
  char buffer[4096];
  DWORD count = 0;
  while (::ReadFile(read_end, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    bytes->append(buffer, count);
  }
}

// A pipe whose write end the tool inherits.
bool OutputPipe(HANDLE* read_end, HANDLE* write_end) {
  SECURITY_ATTRIBUTES inherited = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!::CreatePipe(read_end, write_end, &inherited, 0)) return false;
  ::SetHandleInformation(*read_end, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// Runs the tool with command_line, its standard output and error kept, for at most the
// tool's wait: a listing still running then is ended, since nothing it would do remains.
bool RunListing(const std::string& command_line, int* exit_code, std::string* output,
                std::string* errors, std::string* reason) {
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  if (!OutputPipe(&out_read, &out_write)) {
    *reason = LaunchFailureText(WindowsErrorReason(::GetLastError()));
    return false;
  }
  if (!OutputPipe(&err_read, &err_write)) {
    *reason = LaunchFailureText(WindowsErrorReason(::GetLastError()));
    ::CloseHandle(out_read);
    ::CloseHandle(out_write);
    return false;
  }
  STARTUPINFOW startup = HiddenStartup();
  startup.dwFlags |= STARTF_USESTDHANDLES;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION started = {};
  const bool ok = StartTool(command_line, &startup, true, &started, reason);
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  if (ok) {
    std::thread error_reader(ReadAll, err_read, errors);
    std::thread output_reader(ReadAll, out_read, output);
    if (::WaitForSingleObject(started.hProcess, kSchedulerToolWaitMs) == WAIT_TIMEOUT) {
      ::TerminateProcess(started.hProcess, static_cast<UINT>(kStillRunningCode));
      ::WaitForSingleObject(started.hProcess, INFINITE);
    }
    output_reader.join();
    error_reader.join();
    DWORD code = static_cast<DWORD>(kStillRunningCode);
    ::GetExitCodeProcess(started.hProcess, &code);
    *exit_code = static_cast<int>(code);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
  }
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  return ok;
}

// The first line of text, blanks around it and full stops after it trimmed.
std::string FirstLine(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  const size_t end = text.find_first_of("\r\n", start);
  std::string line = text.substr(start, end == std::string::npos ? end : end - start);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '.')) {
    line.pop_back();
  }
  return line;
}

}  // namespace

std::string CreateTaskCommandLine(const DailyTask& task) {
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d", task.hour, task.minute);
  return "schtasks /create /tn \"" + task.name + "\" /tr \"\\\"" + task.program +
         "\\\"\" /sc daily /st " + time + " /ru SYSTEM /rl highest /f";
}

std::string QueryTaskCommandLine(const std::string& name) {
  return "schtasks /query /tn \"" + name + "\" /xml";
}

std::string LaunchFailureText(const std::string& system_text) {
  std::string text;
  size_t characters = 0;
  for (char c : system_text) {
    // A byte that does not continue a UTF-8 sequence begins a character.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > 256) break;
    text.push_back(c);
  }
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '.')) {
    text.pop_back();
  }
  return "Could not launch schtasks.exe: " + text;
}

std::string ToolErrorText(int exit_code) {
  char text[128];
  std::snprintf(text, sizeof text,
                "schtasks.exe reported an error (code %d). The task may not have been created.",
                exit_code);
  return text;
}

bool ToolOutputText(std::string_view bytes, std::string* text) {
  text->clear();
  if (bytes.empty()) return true;
  const bool bom = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                   static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (bom || (bytes.size() >= 2 && bytes[1] == '\0')) {
    if (bytes.size() % 2 != 0) return false;
    std::wstring wide(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
      wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    *text = Utf8FromWide(bom ? std::wstring_view(wide).substr(1) : std::wstring_view(wide));
    return true;
  }
  const int size = static_cast<int>(bytes.size());
  const int count = ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
  if (count <= 0) return false;
  std::wstring wide(static_cast<size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, wide.data(), count);
  *text = Utf8FromWide(wide);
  return true;
}

bool RegisterDailyTask(const DailyTask& task, std::string* reason) {
  reason->clear();
  STARTUPINFOW startup = HiddenStartup();
  PROCESS_INFORMATION started = {};
  if (!StartTool(CreateTaskCommandLine(task), &startup, false, &started, reason)) return false;
  // A tool still running after the wait gives the still-running code, and is left to end.
  ::WaitForSingleObject(started.hProcess, kSchedulerToolWaitMs);
  DWORD code = static_cast<DWORD>(kStillRunningCode);
  ::GetExitCodeProcess(started.hProcess, &code);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  if (code == 0) return true;
  *reason = ToolErrorText(static_cast<int>(code));
  return false;
}

bool ReadRegisteredDailyTask(const std::string& name, std::optional<DailyTask>* task,
                             std::string* reason) {
  task->reset();
  int code = 0;
  std::string output, errors, error_text;
  if (!RunListing(QueryTaskCommandLine(name), &code, &output, &errors, reason)) return false;
  ToolOutputText(errors, &error_text);
  if (code != 0) {
    // The tool names a task it does not hold as a file the system cannot find, in the
    // system's own words.
    if (error_text.find(WindowsErrorReason(ERROR_FILE_NOT_FOUND)) != std::string::npos) {
      return true;
    }
    char code_text[32];
    std::snprintf(code_text, sizeof code_text, "%d", code);
    *reason = "schtasks.exe could not list the task \"" + name + "\" (code " + code_text + ")";
    const std::string said = FirstLine(error_text);
    if (!said.empty()) *reason += ": " + said;
    return false;
  }
  std::string xml;
  DailyTask read;
  read.name = name;
  std::string why;
  if (!ToolOutputText(output, &xml)) {
    why = "is listed in a form that cannot be read";
  } else if (ParseTaskXml(xml, &read, &why)) {
    *task = read;
    return true;
  }
  *reason = "the task \"" + name + "\" " + why;
  return false;
}

bool SchedulerServiceRunning() {
  SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return false;
  SC_HANDLE service = ::OpenServiceW(manager, L"Schedule", SERVICE_QUERY_STATUS);
  SERVICE_STATUS status = {};
  const bool running =
      service && ::QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
  if (service) ::CloseServiceHandle(service);
  ::CloseServiceHandle(manager);
  return running;
}

}  // namespace orv
