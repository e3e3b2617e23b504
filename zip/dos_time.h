// Time stamps in the DOS form of the zip headers.
#pragma once

#include <cstdint>

#include "platform/env.h"

namespace orv {

struct DosDateTime {
  uint16_t time = 0;  // hour * 2048 + minute * 32 + second / 2
  uint16_t date = 0;  // (year - 1980) * 512 + month * 32 + day
};

// The DOS form of a local time; both fields 0 when the year lies outside 1980..2107.
DosDateTime ToDosDateTime(const LocalTime& local);

// The DOS form of a file time (seconds since the Unix epoch) in local time.
DosDateTime DosDateTimeOfFileTime(int64_t unix_seconds);

}  // namespace orv
