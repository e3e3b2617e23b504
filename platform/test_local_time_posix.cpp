// The local time as the system's date tool writes it.
#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/test_env.h"
#include "platform/test_local_time.h"

namespace orv {

std::string SystemIsoLocalTime(std::chrono::system_clock::time_point when) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(when.time_since_epoch()).count();
  TempFolder dir;
  int code = -1;
  EXPECT_TRUE(Env::Default()->RunProcess(
      {"sh", "-c",
       "date -d @" + std::to_string(seconds) + " +%Y-%m-%dT%H:%M:%S%:z > '" + dir / "out" + "'"},
      &code));
  std::string text = FileContents(dir / "out");
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace orv
