#include "console/leftovers.h"

#include <memory>
#include <vector>

#include "console/copy_stage.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"
#include "zip/virtual_memory_stream.h"

namespace orv {
namespace {

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void RemoveFrom(RunState& state, const std::string& folder, const std::string& prefix) {
  Env* env = Env::Current();
  std::unique_ptr<Folder> opened = env->OpenFolder(folder);
  if (!opened) return;
  std::vector<FileInfo> entries;
  std::vector<EntryFailure> unreadable;
  env->ListFolder(*opened, &entries, &unreadable);
  const int64_t user = env->UserId();
  for (const FileInfo& entry : entries) {
    if (entry.kind != FileKind::kRegular || entry.owner != user ||
        !IsTempFileName(entry.name, prefix)) {
      continue;
    }
    const std::string path = JoinPath(folder, entry.name);
    std::string reason;
    if (env->DeleteFile(path, &reason)) {
      state.RunLog.Stamped(
          "Removed a leftover of an earlier run: " + EscapeControlCharacters(path) + ".");
    } else {
      state.RunLog.Stamped("WARNING: Could not remove a leftover of an earlier run: " +
                           EscapeControlCharacters(path) + " -- " + TrimSystemReason(reason));
    }
  }
}

}  // namespace

bool IsTempFileName(const std::string& name, const std::string& prefix) {
  constexpr size_t kUnique = 6;
  const std::string suffix = ".tmp";
  if (name.size() != prefix.size() + kUnique + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return false;
  }
  for (size_t i = prefix.size(); i < prefix.size() + kUnique; ++i) {
    if (!IsLetterOrDigit(name[i])) return false;
  }
  return true;
}

void RemoveLeftovers(RunState& state) {
  Env* env = Env::Current();
  RemoveFrom(state, env->TempFolder(), TVirtualMemoryStream::kSwapFilePrefix);
  RemoveFrom(state, env->CurrentDirectory(), TVirtualMemoryStream::kPublishedPrefix);
  RemoveFrom(state, state.DestinationFolder, PartialCopyPrefix);
}

}  // namespace orv
