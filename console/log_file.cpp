#include "console/log_file.h"

#include "console/run_state.h"
#include "platform/env.h"

namespace orv {
namespace {

// A new, empty log file; an old one (or whatever stands under its name) is removed
// first, and the new one is created only where nothing exists.
std::unique_ptr<File> CreateLogFile(std::string* reason) {
  Env* env = Env::Current();
  env->DeleteFile(LogFileName);
  return env->OpenFile(LogFileName, OpenMode::kCreateNew, reason);
}

}  // namespace

bool StartLogFile(LogLines& log, std::string* reason) {
  std::unique_ptr<File> file = CreateLogFile(reason);
  if (!file) return false;
  log.WriteThrough(std::move(file));
  return log.WrittenThrough();
}

bool SaveLogFile(LogLines& log, std::string* reason) {
  const bool complete = log.WrittenThrough();
  log.CloseFile();
  if (complete) return true;
  std::unique_ptr<File> file = CreateLogFile(reason);
  if (!file) return false;
  std::string contents;
  for (const std::string& line : log.Lines()) contents += line + "\r\n";
  if (file->Write(contents.data(), contents.size()) != contents.size()) {
    *reason = file->LastError();
    return false;
  }
  return true;
}

}  // namespace orv
