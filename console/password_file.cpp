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

std::optional<std::string> ReadPasswordFile(const std::string& path, std::string* failure) {
  Env* env = Env::Current();
  const std::string named = EscapeControlCharacters(path);
  FileInfo info;
  if (!env->GetFileInfo(path, &info)) {
    *failure = "Password file not found: " + named + ".";
    return std::nullopt;
  }
  const std::string unsafe = UnsafeSecretPlaceOf(path);
  if (!unsafe.empty()) {
    *failure = UnsafePermissionsText(unsafe);
    return std::nullopt;
  }
  std::string contents, reason;
  if (!env->ReadFile(path, &contents, &reason)) {
    *failure = "Password file cannot be read: " + named + ": " + TrimSystemReason(reason) + ".";
    return std::nullopt;
  }
  std::string password = PasswordOfFileContents(contents);
  if (password.empty()) {
    *failure = "Password file is empty: " + named + ".";
    return std::nullopt;
  }
  return password;
}

StageResult ReadArchivePassword(RunState& state) {
  const std::string& path = state.Plan.password_file;
  if (path.empty()) return std::nullopt;
  std::string failure;
  std::optional<std::string> password = ReadPasswordFile(path, &failure);
  if (!password) return AbnormalEnding("### Abnormal Termination. " + failure);
  state.ArchivePassword = std::move(*password);
  return std::nullopt;
}

}  // namespace orv
