#include "console/log_file.h"

#include "console/run_state.h"
#include "platform/env.h"

namespace orv {
namespace {

// Puts the new log file at temp in place of the previous log once it holds its first
// line; otherwise, or when the rename fails, removes it and leaves the previous log.
bool PutInPlace(const std::string& temp, bool written, std::string* reason) {
  Env* env = Env::Current();
  if (written && env->RenameFile(temp, LogFileName, reason)) return true;
  env->RemoveFile(temp);
  return false;
}

}  // namespace

bool StartLogFile(LogLines& log, std::string* reason) {
  std::string temp;
  std::unique_ptr<File> file = Env::Current()->CreateTempFile(".", kLogTempPrefix, &temp, reason);
  if (!file) return false;
  log.WriteThrough(std::move(file),
                   [temp](bool written) { return PutInPlace(temp, written, nullptr); });
  return log.WrittenThrough();
}

bool SaveLogFile(LogLines& log, std::string* reason) {
  const bool complete = log.WrittenThrough();
  log.CloseFile();
  if (complete) return true;
  std::string temp;
  std::unique_ptr<File> file = Env::Current()->CreateTempFile(".", kLogTempPrefix, &temp, reason);
  if (!file) return false;
  std::string contents;
  for (const std::string& line : log.Lines()) contents += line + "\r\n";
  const bool written = file->Write(contents.data(), contents.size()) == contents.size();
  if (!written) *reason = file->LastError();
  file.reset();
  return PutInPlace(temp, written, reason);
}

}  // namespace orv
