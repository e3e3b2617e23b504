/*
 * Packs a local time into the two 16-bit DOS fields of zip headers.
 */
#include "zip/dos_time.h"

#include <chrono>

namespace orv {

DosDateTime ToDosDateTime(const LocalTime& local) {
  DosDateTime result;
  // The 7-bit year offset holds only 1980..2107.
  if (local.year < 1980 || local.year > 2107) return result;
  // For 13:45:31 this gives 26624 + 1440 + 15 = 28079; odd seconds round down.
  result.time = static_cast<uint16_t>(local.hour * 2048 + local.minute * 32 + local.second / 2);
  result.date = static_cast<uint16_t>((local.year - 1980) * 512 + local.month * 32 + local.day);
  return result;
}

DosDateTime DosDateTimeOfFileTime(int64_t unix_seconds) {
  auto when = std::chrono::system_clock::time_point(std::chrono::seconds(unix_seconds));
  return ToDosDateTime(Env::Current()->ToLocalTime(when));
}

}  // namespace orv
