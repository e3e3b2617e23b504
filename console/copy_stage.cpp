#include "console/copy_stage.h"

#include "console/pauses.h"
#include "console/prune_stage.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/file_size.h"
#include "platform/format_stamp.h"
#include "platform/path.h"
#include "platform/text.h"
#include "settings/run_plan.h"
#include "zip/archive_verify.h"

namespace orv {
namespace {

void ChooseDestinationName(RunState& state) {
  const NamingScheme scheme = state.Plan.naming.scheme;
  if (scheme == NamingScheme::kDated) {
    state.RunLog.Stamped("Building dated zip file name.");
    state.DestinationFileName = DatedArchiveName(FormatStamp(kDatedArchiveStamp));
    state.RunLog.Stamped("Dated backup file name is: " + state.DestinationFileName + ".");
  } else if (scheme == NamingScheme::kNumbered) {
    state.RunLog.Stamped("Incrementing zip file name.");
    ++state.BackupNumber;
    state.DestinationFileName = NumberedArchiveName(state.BackupNumber);
    state.RunLog.Stamped("Incremented backup file name is: " + state.DestinationFileName + ".");
  } else {
    state.DestinationFileName = FixedArchiveName();
  }
}

// The part of the destination whose place decides whether it lies on the network. Where
// paths have drive letters it is the folder part, up to and including the last separator
// or colon (E: of E:backups, \\server\share\ of \\server\share\backups), as a mapped
// drive or a share is named, and the current directory when there is neither; elsewhere
// the folder itself, since a mount point decides there and the destination may be one.
std::string NetworkCheckedPart(const std::string& destination) {
  if (!kDriveLetters) return destination;
  const size_t last = destination.find_last_of(std::string(1, kPathSeparator) + ":");
  return last == std::string::npos ? std::string(".") : destination.substr(0, last + 1);
}

// Where paths have drive letters, the root of the system's drive, which the run may not
// write to: a copy that fails there says so rather than naming the copy.
bool IsSystemDriveRoot(const std::string& destination) {
  return kDriveLetters && destination == std::string("C:") + kPathSeparator;
}

// The destination folder without its trailing separators.
std::string FolderWithoutSeparators(std::string folder) {
  while (!folder.empty() && folder.back() == kPathSeparator) folder.pop_back();
  return folder;
}

StageResult CheckFreeSpace(RunState& state, int64_t archive_size, int64_t free_bytes) {
  ConsoleLine();
  ConsoleLine("Backup file Size = \t" + std::to_string(archive_size));
  ConsoleLine("Disk Free Space = \t" + std::to_string(free_bytes));
  ConsoleLine();
  // A network file system's figure says little about the share: its check is skipped.
  if (free_bytes > archive_size || state.DestinationIsNetwork) return std::nullopt;
  state.RunLog.Stamped("Insufficient destination drive space.");
  const std::string rule(55, '*');
  ConsoleLine(rule);
  ConsoleLine("*** Destination drive does not have enough free space. ");
  ConsoleLine("*** Backup size: " + FormatMegabytes(archive_size) + " MB");
  ConsoleLine("*** Drive Space: " + FormatMegabytes(free_bytes) + " MB");
  ConsoleLine(rule);
  ConsoleLine();
  return AbnormalEnding("### Abnormal Termination. Insufficient target drive space.");
}

enum class CopyOutcome { kCopied, kCopyFailed, kVerifyFailed };

// Reads the copy back from the destination before it may replace anything: a copy that
// the disk, the network or our own writer spoilt must never stand in for a good archive.
bool VerifyCopy(RunState& state, const std::string& path, File& copy) {
  state.RunLog.Stamped("Verifying " + EscapeControlCharacters(path) + ".");
  try {
    const VerifiedArchive verified =
        VerifyArchive(copy, BackupFileName, GetFileSize64(state.BackupFolder + BackupFileName),
                      state.ArchivePassword);
    state.RunLog.Stamped("Verified: " + std::to_string(verified.files) + " file(s), " +
                         std::to_string(verified.bytes) + " bytes.");
    return true;
  } catch (const Error& error) {
    state.RunLog.Stamped("### Verification failed: " + EscapeControlCharacters(error.Message()));
    return false;
  }
}

// Whether the entry at path is the regular file with the given identity, looked at
// without following a link.
bool IsTheFile(const std::string& path, const std::string& identity) {
  FileInfo info;
  return Env::Current()->GetFileInfo(path, &info) && !info.is_symlink &&
         info.kind == FileKind::kRegular && info.identity == identity;
}

// Copies the archive into a new partial file in folder, flushed to disk, verifies it
// through the copy's own descriptor and renames it over the target. On failure the
// partial file is removed, the target is left as it was, and *reason says why a copy
// failed.
CopyOutcome CopyArchive(RunState& state, const std::string& folder, const std::string& target,
                        std::string* reason) {
  Env* env = Env::Current();
  std::string partial;
  std::unique_ptr<File> copy =
      env->CopyToTempFile(ArchiveName, folder, PartialCopyPrefix, &partial, reason);
  if (!copy) return CopyOutcome::kCopyFailed;
  const std::string identity = copy->Identity();
  if (!VerifyCopy(state, partial, *copy)) {
    env->RemoveFile(partial);
    return CopyOutcome::kVerifyFailed;
  }
  // The copy stays open (and so marked in use) until it has its name. Whoever may write
  // to the folder could have put another file under the partial name since it was
  // verified: only the verified copy may take the previous archive's place, which
  // otherwise stays as it was. What stands there instead is not this run's to remove.
  if (!env->RenameFileIfSame(partial, target, identity, reason)) {
    if (IsTheFile(partial, identity)) env->RemoveFile(partial);
    return CopyOutcome::kCopyFailed;
  }
  return CopyOutcome::kCopied;
}

}  // namespace

StageResult CopyToDestination(RunState& state) {
  Env* env = Env::Current();
  const std::string shown_folder = EscapeControlCharacters(state.Plan.destination);
  state.RunLog.Stamped(std::string("Starting copy process: ") + ArchiveName + " to " +
                       shown_folder + ".");
  state.DestinationIsNetwork =
      env->IsNetworkPath(env->FullPath(NetworkCheckedPart(state.Plan.destination)));
  ConsoleLine(" ");
  ConsoleLine("Backup file naming mode is: " + state.Plan.naming.mode_text);
  ChooseDestinationName(state);

  const std::string folder = FolderWithoutSeparators(state.Plan.destination);
  state.DestinationPath = folder + kPathSeparator + state.DestinationFileName;

  int64_t free_bytes = 0;
  if (!env->FreeBytes(state.Plan.destination, &free_bytes)) free_bytes = 0;
  if (auto failure = CheckFreeSpace(state, GetFileSize64(ArchiveName), free_bytes)) {
    return failure;
  }

  const std::string shown_path = EscapeControlCharacters(state.DestinationPath);
  // The operator is told that an earlier archive stands under the name. It is not
  // removed here: the verified copy is renamed over it below, so it stays until its
  // replacement is in place.
  FileInfo earlier;
  if (env->GetFileInfo(state.DestinationPath, &earlier)) {
    ConsoleLine("Trying to delete " + shown_path);
  }

  env->SleepMs(kCopyPauseMs);
  const std::string copying = std::string("Copying ") + ArchiveName + " to " + shown_path + ".";
  state.RunLog.Stamped(copying);
  ConsoleLine(copying);
  ConsoleLine();

  std::string reason;
  const CopyOutcome outcome =
      CopyArchive(state, WithTrailingSeparator(folder), state.DestinationPath, &reason);
  if (outcome == CopyOutcome::kVerifyFailed) {
    return AbnormalEnding("### Abnormal Termination. Backup archive failed verification.");
  }
  if (outcome == CopyOutcome::kCopyFailed) {
    env->SleepMs(kCopyPauseMs);
    state.RunLog.Stamped("### Copy failed: " + EscapeControlCharacters(reason) + ".");
    if (IsSystemDriveRoot(state.Plan.destination)) {
      ConsoleLine("### Illegal Backup Destination \"" + shown_folder + "\".");
      state.RunLog.Stamped("### C: is an illegal backup destination.");
    } else {
      const std::string failed =
          std::string("### Could not copy ") + ArchiveName + " to " + shown_path + ". ";
      ConsoleLine(failed);
      state.RunLog.Stamped(failed);
    }
    return AbnormalEnding("### Abnormal Termination. Copy to " + shown_path + " failed.");
  }

  state.ArchiveVerified = true;
  state.ArchiveBytes = GetFileSize64(state.DestinationPath);
  const std::string located = "Success. -- Backup file located at: " + shown_path + ".";
  ConsoleLine(located);
  state.RunLog.Stamped(located);
  if (state.Plan.naming.scheme == NamingScheme::kDated) PruneDatedBackups(state);

  FileInfo leftover;
  if (env->GetFileInfo(TempArchiveName, &leftover)) env->RemoveFile(TempArchiveName);
  return std::nullopt;
}

}  // namespace orv
