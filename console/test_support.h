// Helpers shared by the console's tests: a run's working folders and running code that
// ends the process (FinishRun) inside a test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/test_env.h"

namespace orv {

// The English conventions of a locale that defines none.
LocaleInfo EnglishLocale();

// Runs code that should end the process and returns the exit code it ended with; -1
// (and a test failure) when it returned instead.
int RunToExit(const std::function<void()>& code);

// Makes a fresh temporary folder the current directory while it lives.
class CurrentFolder {
 public:
  CurrentFolder();
  ~CurrentFolder();
  const TempFolder& folder() const { return folder_; }
  std::string operator/(const std::string& name) const { return folder_ / name; }

 private:
  TempFolder folder_;
  std::string previous_;
};

// The lines of a CR LF text file; the last line must end with CR LF too (a test
// failure otherwise).
std::vector<std::string> ReadCrLfLines(const std::string& path);

}  // namespace orv
