#include "console/prune_stage.h"

#include <vector>

#include "console/run_warning.h"
#include "platform/calendar.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"

namespace orv {
namespace {

// A local date and time as milliseconds on a clock without time-zone shifts, so that
// two of them subtract as the wall clock shows them.
int64_t WallClockMs(const LocalTime& t) {
  int64_t days = DaysFromCivil(t.year, t.month, t.day);
  return (((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

}  // namespace

int64_t AgeInWholeDays(std::chrono::system_clock::time_point now, int64_t modified) {
  Env* env = Env::Current();
  LocalTime file_time = env->ToLocalTime(std::chrono::system_clock::from_time_t(modified));
  file_time.second -= file_time.second % 2;
  file_time.millisecond = 0;
  // A file stamped later than now (a clock set back, a file from another machine) is
  // new, not old: it is 0 days old.
  const int64_t distance = WallClockMs(env->ToLocalTime(now)) - WallClockMs(file_time);
  return distance < 0 ? 0 : distance / (24LL * 60 * 60 * 1000);
}

bool IsDatedArchiveName(const std::string& name) {
  const std::string prefix = std::string(ArchiveBaseName) + "_";
  const std::string suffix = ArchiveExtension;
  std::string upper = UpperAscii(name);
  return upper.size() >= prefix.size() + suffix.size() && upper.rfind(prefix, 0) == 0 &&
         upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void PruneDatedBackups(RunState& state) {
  Env* env = Env::Current();
  if (!state.Plan.naming.retention_valid) {
    LogWarning(state, "\"Backup Limit\" of \"" +
                          EscapeControlCharacters(state.Plan.naming.limit_text) +
                          "\" is not a whole number of days from 1 to 9999: no dated backups "
                          "pruned.");
    return;
  }
  state.RunLog.Stamped("Pruning dated backups older than " +
                       std::to_string(state.Plan.naming.limit) + " days.");
  const std::string folder = WithTrailingSeparator(state.Plan.destination);
  // Entries are looked at as they are, without following links: only a regular file is
  // an archive. A link of an archive's name (anyone who can write to a shared
  // destination can make one) is left alone, and what it leads to is never touched.
  std::vector<FileInfo> entries;
  std::vector<EntryFailure> unreadable;
  if (std::unique_ptr<Folder> opened = env->OpenFolder(folder)) {
    env->ListFolder(*opened, &entries, &unreadable);
  }
  int removed = 0;
  for (const FileInfo& entry : entries) {
    if (entry.kind != FileKind::kRegular || !IsDatedArchiveName(entry.name)) continue;
    int64_t age = AgeInWholeDays(env->Clock(), entry.modified);
    if (age <= state.Plan.naming.limit || entry.name == state.DestinationFileName) continue;
    std::string reason;
    if (env->RemoveFile(folder + entry.name, &reason)) {
      state.RunLog.Stamped("  Deleted old backup: " + EscapeControlCharacters(entry.name) + " (" +
                           std::to_string(age) + " days old).");
      ++removed;
    } else {
      LogWarning(state,
                 "Could not delete " + EscapeControlCharacters(entry.name) + " -- " +
                     TrimSystemReason(reason),
                 "  ");
    }
  }
  state.RunLog.Stamped("Pruning complete. " + std::to_string(removed) + " file(s) removed.");
}

}  // namespace orv
