// The destination copy: names the working archive for the destination folder by the
// naming mode, checks the destination's free space and copies the archive there.
#pragma once

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// How the destination copy is named, in the folder itself, while it is written:
// PartialCopyPrefix, six characters nobody can guess, ".tmp". The pruning mask never
// matches it, and a failed copy never leaves it behind.
inline constexpr char PartialCopyPrefix[] = ".ORV3BAK-copy-";

// Chooses DestinationFileName and DestinationPath (the numbered scheme advances
// BackupNumber first), checks that the destination has more free bytes than the
// archive (skipped on a network file system), copies ArchiveName there and, in the
// dated scheme, prunes old archives. The copy goes into a new file of its own (made
// exclusively, for its owner alone, never through a link), is flushed to disk, read back
// and verified (zip/archive_verify.h: every entry inflates to its size and CRC-32, and
// the backup entry has the size of BackupFileName in BackupFolder) and only then renamed
// over DestinationPath, so an archive of the same name stays as it was until a complete,
// verified copy replaces it; a link under the target's name is replaced, never followed.
// When an entry already stands under DestinationPath, the console says "Trying to delete
// <path>" before the copy; that entry goes only when the verified copy takes its place.
// The run succeeds only when what then stands under DestinationPath is that copy. Sets
// ArchiveVerified and ArchiveBytes once the copy stands. Hands back the failed ending
// when the space is short, the copy fails or the copy does not pass.
[[nodiscard]] StageResult CopyToDestination(RunState& state);

}  // namespace orv
