// Pruning of dated archives: in the dated naming scheme every run adds an archive to the
// destination folder and "Backup Limit" is a retention in days.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "console/run_state.h"

namespace orv {

// Deletes every regular file of the plan's destination named ArchiveBaseName + "_*" +
// ArchiveExtension (letter case aside) that is more than the plan's limit of whole days
// old, except the archive this run has just written (DestinationFileName). Each deletion
// and each file that cannot be deleted gets a log line; the closing line counts the
// deletions. A retention the plan does not find valid (no whole number of days from
// kShortestRetentionDays to kLongestRetentionDays) prunes nothing and logs a warning that
// names it. Entries are looked at without following
// links; a link is never deleted nor followed. Never stops the run.
void PruneDatedBackups(RunState& state);

// The age of a file in whole days: the time from the file's last-write time to now,
// both as local dates and times (the file's at the two-second precision of the zip date
// format), truncated toward zero; 0 for a file written later than now.
int64_t AgeInWholeDays(std::chrono::system_clock::time_point now, int64_t modified);

// True when name matches the mask ArchiveBaseName + "_*" + ArchiveExtension, letter
// case aside.
bool IsDatedArchiveName(const std::string& name);

}  // namespace orv
