// The local time as Windows' own time zone conversion gives it: the moment as a file time,
// turned into the local calendar time by SystemTimeToTzSpecificLocalTime, the offset
// being how far that lies from the moment itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "platform/test_local_time.h"

namespace orv {
namespace {

// 100-nanosecond ticks between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochTicks = 116444736000000000;

int64_t TicksOf(const SYSTEMTIME& time) {
  FILETIME file;
  if (!::SystemTimeToFileTime(&time, &file)) return 0;
  ULARGE_INTEGER ticks;
  ticks.LowPart = file.dwLowDateTime;
  ticks.HighPart = file.dwHighDateTime;
  return static_cast<int64_t>(ticks.QuadPart);
}

}  // namespace

std::string SystemIsoLocalTime(std::chrono::system_clock::time_point when) {
  const int64_t seconds = std::chrono::floor<std::chrono::seconds>(when.time_since_epoch()).count();
  ULARGE_INTEGER ticks;
  ticks.QuadPart = static_cast<ULONGLONG>(seconds * 10000000 + kEpochTicks);
  const FILETIME file{ticks.LowPart, ticks.HighPart};
  SYSTEMTIME utc, local;
  if (!::FileTimeToSystemTime(&file, &utc) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    ADD_FAILURE() << "no local time for " << seconds;
    return "";
  }
  const int64_t offset_minutes = (TicksOf(local) - TicksOf(utc)) / 600000000;
  const int64_t magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02d:%02d", local.wYear,
                local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                offset_minutes < 0 ? '-' : '+', static_cast<int>(magnitude / 60),
                static_cast<int>(magnitude % 60));
  return text;
}

}  // namespace orv
