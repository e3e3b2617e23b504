// A stand-in for the system's scheduler tool, which the tests put in its place in the
// system folder of a Wine prefix of their own: it records how it was started and answers
// as it is told, through files in the folder named by ORV_STAND_IN_FOLDER.
//
// It writes command_line.txt (its command line, UTF-8), module.txt (the path it was
// started from) and startup.txt ("<STARTF_USESHOWWINDOW set: 0|1> <show command>");
// writes stdout.bin and stderr.bin, where they exist, to its standard output and error;
// sleeps the milliseconds in sleep.txt; and exits with the code in exit_code.txt (0
// without it, 99 without the folder).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const std::wstring& wide) {
  const int count = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(count > 0 ? count : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), count,
                        nullptr, nullptr);
  return text;
}

bool ReadBytes(const std::wstring& path, std::string* bytes) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return false;
  char buffer[4096];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, count);
  std::fclose(file);
  return true;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

void Relay(const std::wstring& path, DWORD handle_id) {
  std::string bytes;
  if (!ReadBytes(path, &bytes)) return;
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(handle_id), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
}

}  // namespace

int wmain() {
  wchar_t folder_buffer[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"ORV_STAND_IN_FOLDER", folder_buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 99;
  const std::wstring folder = std::wstring(folder_buffer, length) + L"\\";

  WriteBytes(folder + L"command_line.txt", Utf8(::GetCommandLineW()));
  wchar_t module[MAX_PATH];
  const DWORD module_length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
  WriteBytes(folder + L"module.txt", Utf8(std::wstring(module, module_length)));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  ::GetStartupInfoW(&startup);
  WriteBytes(folder + L"startup.txt",
             std::to_string((startup.dwFlags & STARTF_USESHOWWINDOW) ? 1 : 0) + " " +
                 std::to_string(startup.wShowWindow));

  Relay(folder + L"stdout.bin", STD_OUTPUT_HANDLE);
  Relay(folder + L"stderr.bin", STD_ERROR_HANDLE);
  std::string text;
  if (ReadBytes(folder + L"sleep.txt", &text)) ::Sleep(std::strtoul(text.c_str(), nullptr, 10));
  text.clear();
  if (ReadBytes(folder + L"exit_code.txt", &text)) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
  }
  return 0;
}
