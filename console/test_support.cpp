#include "console/test_support.h"

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/error.h"

namespace orv {

LocaleInfo EnglishLocale() {
  LocaleInfo locale;
  locale.short_months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  locale.long_months = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
  return locale;
}

int RunToExit(const std::function<void()>& code) {
  try {
    code();
  } catch (const ProcessExit& exit) {
    return exit.Code();
  }
  ADD_FAILURE() << "the run returned instead of ending the process";
  return -1;
}

CurrentFolder::CurrentFolder() : previous_(Env::Default()->CurrentDirectory()) {
  EXPECT_TRUE(Env::Default()->SetCurrentDirectory(folder_.path()));
}

CurrentFolder::~CurrentFolder() {
  Env::Default()->SetCurrentDirectory(previous_);
}

std::vector<std::string> ReadCrLfLines(const std::string& path) {
  std::string contents;
  std::vector<std::string> lines;
  if (!Env::Default()->ReadFile(path, &contents)) {
    ADD_FAILURE() << "cannot read " << path;
    return lines;
  }
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << path << " does not end with CR LF";
      lines.push_back(contents.substr(start));
      break;
    }
    std::string line = contents.substr(start, end - start);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare LF inside " << path;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

}  // namespace orv
