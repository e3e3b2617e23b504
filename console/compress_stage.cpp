#include "console/compress_stage.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "console/pauses.h"
#include "console/run_stop.h"
#include "console/run_warning.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "zip/growing_file.h"
#include "zip/zipper.h"

namespace orv {
namespace {

constexpr char kCompressFailed[] = "### Abnormal Termination. Error while compressing.";

// More threads than this gain nothing on any machine the program runs on, and each
// holds pieces of the backup in memory.
constexpr int kMostCompressionThreads = 64;

// Raised through the writer to end a write that a discard has made pointless.
class CompressionStopped {};

// The warning for a file left out of the archive.
std::string LeftOutWarning(const std::string& path, const std::string& why) {
  return "Left out of the archive: " + EscapeControlCharacters(path) + " (" +
         EscapeControlCharacters(why) + ").";
}

// The entry this run adds for the top-level BackupFileName of BackupFolder.
bool IsTodaysBackup(const TZipItem& item) {
  return item.StoredName == BackupFileName && !item.SourcePath.empty() &&
         FileNameOf(item.SourcePath) == BackupFileName;
}

// True when the written archive holds today's backup file, written and not dropped.
bool HoldsTodaysBackup(TZipArchive& archive) {
  for (const auto& item : archive.Items()) {
    if (IsTodaysBackup(*item) && item->EntryAction == TEntryAction::Keep) return true;
  }
  return false;
}

// Documents that were asked for but cannot be found are worth a word in the log and in
// the notice: a host written another way than this machine's name, or a moved
// database, would otherwise drop them without anyone knowing.
void WarnOfMissingDocuments(RunState& state) {
  if (Env::Current()->DirectoryExists(state.Plan.documents_folder)) return;
  LogWarning(state, "Documents folder " + EscapeControlCharacters(state.Plan.documents_folder) +
                        " not found: no documents archived.");
}

}  // namespace

BackupCompression::BackupCompression(RunState& state) : state_(state) {}

BackupCompression::~BackupCompression() {
  if (ended_ || !started_) return;
  discarding_ = true;
  if (backup_) backup_->Finish(false);
  if (thread_.joinable()) thread_.join();
  zipper_.reset();
  RemoveArchive();
}

void BackupCompression::Poll() {
  if (ended_) return;
  if (!started_ && Env::Current()->FileExists(state_.BackupFolder + BackupFileName)) Start();
  LogReports();
}

// Logs the stage's opening lines, opens the archive and adds the files on the run's
// thread (a search may switch the process's current directory), then writes the
// archive on a thread of its own.
void BackupCompression::Start() {
  assert(!started_);
  started_ = true;
  ConsoleLine();
  ConsoleLine("Compressing backup file(s).");
  state_.RunLog.Stamped("Compressing backup file(s).");
  Env::Current()->SleepMs(kStepPauseMs);
  try {
    zipper_ = std::make_unique<TZipper>();
    // Reports come from the search on this thread and from the write on the other;
    // both go through the queue, so that the log has one writer.
    zipper_->OnItemFailure = [this](const TZipItem& item, const std::string& reason) {
      // A discarded compression ends at its backup entry, without a report.
      if (discarding_) throw CompressionStopped();
      Report(LeftOutWarning(item.SourcePath, reason.empty() ? "it could not be read" : reason));
    };
    zipper_->OnDuplicate = [this](const std::string& stored_name, const std::string& path) {
      Report(LeftOutWarning(path, "an entry named " + stored_name + " is already in it"));
    };
    zipper_->SetAutoSave(false);
    zipper_->SetFileName(ArchiveName);
    zipper_->SetBaseDirectory(state_.BackupFolder);
    zipper_->SetStoreOptions(soRecurse);
    zipper_->SetCompressionThreads(
        std::min(state_.Plan.compression_threads, kMostCompressionThreads));
    zipper_->SetPassword(state_.ArchivePassword);
    zipper_->AddMatchingFiles(BackupFileName, kAllAttributes);
    // Today's backup is read as the server writes it, under the path the search found.
    for (const auto& item : zipper_->Archive()->Items()) {
      if (IsTodaysBackup(*item) && item->EntryAction == TEntryAction::Add) {
        backup_ = std::make_shared<TGrowingFile>(item->SourcePath);
        zipper_->SetGrowingFile(backup_);
      }
    }
    if (state_.Plan.include_documents) {
      ConsoleLine();
      ConsoleLine("Compressing Documents. Please Wait!  Slow Process.");
      state_.RunLog.Stamped("Compressing Document Manager documents.");
      WarnOfMissingDocuments(state_);
      zipper_->AddMatchingFiles(state_.Plan.documents_folder + kPathSeparator + "*.*",
                                kAllAttributes);
    }
    LogReports();
    thread_ = std::thread([this] { Write(); });
  } catch (const std::exception& error) {
    LogReports();
    failure_ = std::string("### Could not write ") + ArchiveName + ": " + DescribeError(error);
    done_ = true;
  }
}

// The compression thread: writes the archive, waiting for the backup file's bytes.
void BackupCompression::Write() {
  bool written = false;
  bool holds_backup = false;
  std::string failure;
  try {
    zipper_->WriteArchive();
    holds_backup = HoldsTodaysBackup(*zipper_->Archive());
    written = true;
  } catch (const CompressionStopped&) {
  } catch (const std::exception& error) {
    failure = std::string("### Could not write ") + ArchiveName + ": " + DescribeError(error);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = written;
    holds_backup_ = holds_backup;
    failure_ = std::move(failure);
    done_ = true;
  }
  thread_done_.notify_all();
}

// The stage's one wait: for the compression thread to end, logging its reports as they
// come.
void BackupCompression::WaitForThread() {
  if (!thread_.joinable()) return;
  for (;;) {
    LogReports();
    // A stopped run reads no more of the backup file: the entry fails and the thread ends.
    if (backup_ && Env::Current()->StopRequested()) backup_->Finish(false);
    std::unique_lock<std::mutex> lock(mutex_);
    if (thread_done_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; }))
      break;
  }
  thread_.join();
  LogReports();
}

void BackupCompression::Discard() {
  if (ended_) return;
  ended_ = true;
  if (!started_) return;
  discarding_ = true;
  if (backup_) backup_->Finish(false);
  WaitForThread();
  zipper_.reset();
  RemoveArchive();
}

StageResult BackupCompression::Finish() {
  assert(!ended_);
  if (!started_) Start();
  if (backup_) backup_->Finish(true);
  WaitForThread();
  ended_ = true;
  if (auto stop = StopEnding(state_)) {
    zipper_.reset();
    RemoveArchive();
    return stop;
  }
  if (!failure_.empty()) state_.RunLog.Stamped(failure_);
  // An archive without today's backup must not be copied as if it were one.
  if (written_ && holds_backup_) {
    Env::Current()->SleepMs(kArchiveDonePauseMs);
    zipper_.reset();
    return std::nullopt;
  }
  zipper_.reset();
  RemoveArchive();
  return AbnormalEnding(kCompressFailed);
}

int64_t BackupCompression::BackupBytesRead() const {
  return backup_ ? backup_->BytesRead() : 0;
}

void BackupCompression::Report(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  reports_.push_back(line);
}

void BackupCompression::LogReports() {
  std::vector<std::string> warnings;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    warnings.swap(reports_);
  }
  for (const std::string& warning : warnings) LogWarning(state_, warning);
}

// A partial archive goes at once: on a full disk it would keep the log from being
// written.
void BackupCompression::RemoveArchive() {
  Env* env = Env::Current();
  if (env->FileExists(ArchiveName)) env->RemoveFile(ArchiveName);
}

StageResult CompressBackup(BackupCompression& compression) {
  return compression.Finish();
}

}  // namespace orv
