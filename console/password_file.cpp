#include "console/password_file.h"

#include "platform/env.h"
#include "platform/text.h"
#include "platform/trusted_path.h"

namespace orv {

std::string PasswordOfFileContents(const std::string& contents) {
  std::string line = contents.substr(0, contents.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

StageResult ReadArchivePassword(RunState& state) {
  const std::string& path = state.Plan.password_file;
  if (path.empty()) return std::nullopt;
  Env* env = Env::Current();
  const std::string named = EscapeControlCharacters(path);
  FileInfo info;
  if (!env->GetFileInfo(path, &info)) {
    return AbnormalEnding("### Abnormal Termination. Password file not found: " + named + ".");
  }
  const std::string unsafe = UnsafeSecretPlaceOf(path);
  if (!unsafe.empty()) {
    return AbnormalEnding("### Abnormal Termination. " + UnsafePermissionsText(unsafe));
  }
  std::string contents, reason;
  if (!env->ReadFile(path, &contents, &reason)) {
    return AbnormalEnding("### Abnormal Termination. Password file cannot be read: " + named +
                          ": " + TrimSystemReason(reason) + ".");
  }
  std::string password = PasswordOfFileContents(contents);
  if (password.empty()) {
    return AbnormalEnding("### Abnormal Termination. Password file is empty: " + named + ".");
  }
  state.ArchivePassword = std::move(password);
  return std::nullopt;
}

}  // namespace orv
