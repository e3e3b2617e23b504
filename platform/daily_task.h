// A program that the system starts every day at a set time with administrator rights,
// registered under a name of its own: registering it again under the same name replaces
// the earlier time.
#pragma once

#include <string>

namespace orv {

struct DailyTask {
  std::string name;     // the name the system lists it under
  std::string program;  // the full path of the program, started without arguments
  int hour = 0;         // 0..23, local time
  int minute = 0;       // 0..59
};

}  // namespace orv
