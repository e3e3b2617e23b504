/*
 * Writes one line to the Windows Event Log: converts both strings to UTF-16, registers a source
 * named for the program for this one event, and deregisters it whatever the report's outcome.
 */
#include "platform/windows_event_log.h"

#include <windows.h>

#include "platform/windows_text.h"

namespace orv {

bool ReportLineToEventLog(const std::string& program, const std::string& line, bool error) {
  std::wstring wide_program, wide_line;
  if (!WideFromUtf8(program, &wide_program) || !WideFromUtf8(line, &wide_line)) return false;
  HANDLE source = ::RegisterEventSourceW(nullptr, wide_program.c_str());
  if (!source) return false;
  const wchar_t* strings[] = {wide_line.c_str()};
  const bool reported =
      ::ReportEventW(source, error ? EVENTLOG_ERROR_TYPE : EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr,
                     1, 0, strings, nullptr);
  ::DeregisterEventSource(source);
  return reported;
}

}  // namespace orv
