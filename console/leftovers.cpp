#include "console/leftovers.h"

#include <memory>
#include <vector>

#include "console/copy_stage.h"
#include "console/log_file.h"
#include "console/run_warning.h"
#include "console/test_restore_stage.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"
#include "zip/virtual_memory_stream.h"

namespace orv {
namespace {

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Removes the leftovers named with prefix in folder: regular files (never a link, nor
// what it leads to) that nobody has open, and only the run's own when own_only is set.
void RemoveFrom(RunState& state, const std::string& folder, const std::string& prefix,
                bool own_only) {
  Env* env = Env::Current();
  std::unique_ptr<Folder> opened = env->OpenFolder(folder);
  if (!opened) return;
  std::vector<FileInfo> entries;
  std::vector<EntryFailure> unreadable;
  env->ListFolder(*opened, &entries, &unreadable);
  for (const FileInfo& entry : entries) {
    if (entry.kind != FileKind::kRegular || (own_only && !env->IsOwnEntry(entry)) ||
        !IsTempFileName(entry.name, prefix)) {
      continue;
    }
    const std::string path = JoinPath(folder, entry.name);
    std::string reason;
    bool in_use = false;
    // A run of another program folder may share the temporary folder: its swap file is
    // still open, and stays.
    if (env->DeleteUnusedFile(path, &in_use, &reason)) {
      state.RunLog.Stamped(
          "Removed a leftover of an earlier run: " + EscapeControlCharacters(path) + ".");
    } else if (!in_use) {
      LogWarning(state, "Could not remove a leftover of an earlier run: " +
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
  RemoveFrom(state, env->TempFolder(), TVirtualMemoryStream::kSwapFilePrefix, true);
  RemoveFrom(state, env->CurrentDirectory(), TVirtualMemoryStream::kPublishedPrefix, true);
  RemoveFrom(state, env->CurrentDirectory(), kLogTempPrefix, true);
  RemoveFrom(state, state.Plan.destination, PartialCopyPrefix, true);
  // The server made the temporary databases of the test restore, in a folder that is
  // the run's own.
  RemoveFrom(state, state.BackupFolder, TestRestoreDatabasePrefix, false);
}

}  // namespace orv
