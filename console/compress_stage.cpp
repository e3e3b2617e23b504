#include "console/compress_stage.h"

#include "platform/env.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "zip/zipper.h"

namespace orv {
namespace {

constexpr char kCompressFailed[] = "### Abnormal Termination. Error while compressing.";

void LogLeftOut(RunState& state, const std::string& path, const std::string& why) {
  state.RunLog.Stamped("WARNING: Left out of the archive: " + EscapeControlCharacters(path) + " (" +
                       EscapeControlCharacters(why) + ").");
}

// True when the written archive holds today's backup file: the entry this run added
// for the top-level BackupFileName of BackupFolder, written and not dropped.
bool HoldsTodaysBackup(TZipArchive& archive) {
  for (const auto& item : archive.Items()) {
    if (item->StoredName == BackupFileName && !item->SourcePath.empty() &&
        FileNameOf(item->SourcePath) == BackupFileName && item->EntryAction == TEntryAction::Keep) {
      return true;
    }
  }
  return false;
}

// Documents that were asked for but cannot be found are worth a word in the log and in
// the notice: a host written another way than this machine's name, or a moved
// database, would otherwise drop them without anyone knowing.
void WarnOfMissingDocuments(RunState& state) {
  if (Env::Current()->DirectoryExists(state.DocumentsFolder)) return;
  const std::string warning = "WARNING: Documents folder " +
                              EscapeControlCharacters(state.DocumentsFolder) +
                              " not found: no documents archived.";
  state.RunLog.Stamped(warning);
  state.NoticeWarnings.push_back(warning);
}

}  // namespace

StageResult CompressBackup(RunState& state) {
  Env* env = Env::Current();
  ConsoleLine();
  ConsoleLine("Compressing backup file(s).");
  state.RunLog.Stamped("Compressing backup file(s).");
  env->SleepMs(100);

  bool written = false;
  bool holds_backup = false;
  try {
    TZipper zipper;
    zipper.OnItemFailure = [&state](const TZipItem& item, const std::string& reason) {
      LogLeftOut(state, item.SourcePath, reason.empty() ? "it could not be read" : reason);
    };
    zipper.OnDuplicate = [&state](const std::string& stored_name, const std::string& path) {
      LogLeftOut(state, path, "an entry named " + stored_name + " is already in it");
    };
    zipper.SetAutoSave(false);
    zipper.SetFileName(ArchiveName);
    zipper.SetBaseDirectory(state.BackupFolder);
    zipper.SetStoreOptions(soRecurse);
    zipper.AddMatchingFiles(BackupFileName, kAllAttributes);
    if (state.IncludeDocuments) {
      ConsoleLine();
      ConsoleLine("Compressing Documents. Please Wait!  Slow Process.");
      state.RunLog.Stamped("Compressing Document Manager documents.");
      WarnOfMissingDocuments(state);
      zipper.AddMatchingFiles(state.DocumentsFolder + kPathSeparator + "*.*", kAllAttributes);
    }
    zipper.WriteArchive();
    holds_backup = HoldsTodaysBackup(*zipper.Archive());
    written = true;
    env->SleepMs(1000);
  } catch (const std::exception& error) {
    state.RunLog.Stamped(std::string("### Could not write ") + ArchiveName + ": " +
                         DescribeError(error));
  }
  // An archive without today's backup must not be copied as if it were one. A partial
  // archive goes at once: on a full disk it would keep the log from being written.
  if (!written || !holds_backup) {
    if (env->FileExists(ArchiveName)) env->DeleteFile(ArchiveName);
    return AbnormalEnding(kCompressFailed);
  }
  return std::nullopt;
}

}  // namespace orv
