// The compression stage: packs the database backup file, and when the settings ask for
// it the application's document folder, into the working archive ArchiveName in the
// current directory. The compression starts while the server still writes the backup
// file and ends after it, so that the two overlap.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

class TGrowingFile;
class TZipper;

// The writing of the working archive, on a thread of its own. The backup stage starts
// it (Poll) as soon as the server has made the backup file, and the archive takes the
// file's bytes as the server writes them; the compression stage tells it that the backup
// has completed and waits for the archive (CompressBackup). Its thread is waited for on
// every path: by CompressBackup, by Discard, or by the destructor. Only the run's own
// thread calls it, and only that thread writes the log and the console.
class BackupCompression {
 public:
  explicit BackupCompression(RunState& state);
  // A compression neither finished nor discarded (an error left the stages) is
  // discarded, without log lines.
  ~BackupCompression();
  BackupCompression(const BackupCompression&) = delete;
  BackupCompression& operator=(const BackupCompression&) = delete;

  // While the server writes the backup: starts the compression once the backup file
  // exists, and logs the files the compression has left out since the last call.
  void Poll();

  // The server's backup failed or left no file: the compression stops, its thread is
  // waited for and the partial archive removed. What it reported is logged first.
  void Discard();

  // The server's backup has completed and its output has been read to its end: the
  // compression (started now when it was not yet) reads the backup file to its end,
  // checks it against what it compressed, goes on with the documents, and the archive
  // is written. Waits for that; the stage's result as CompressBackup describes it.
  [[nodiscard]] StageResult Finish();

  // Bytes of the backup file the compression has read so far (for progress).
  int64_t BackupBytesRead() const;

 private:
  void Start();
  void Write();
  void WaitForThread();
  void Report(const std::string& line);
  void LogReports();
  void RemoveArchive();

  RunState& state_;
  std::shared_ptr<TGrowingFile> backup_;
  std::unique_ptr<TZipper> zipper_;
  std::thread thread_;
  bool started_ = false;
  bool ended_ = false;
  // Set before a discard stops the backup's entry: the write then ends at once.
  std::atomic<bool> discarding_{false};

  // Shared with the compression thread.
  std::mutex mutex_;
  std::condition_variable thread_done_;
  bool done_ = false;
  bool written_ = false;
  bool holds_backup_ = false;
  // "### Could not write ..." when the writer raised an error.
  std::string failure_;
  // Warnings of the compression thread, logged by the run's thread.
  std::vector<std::string> reports_;
};

// Writes the working archive with the zip writer: every file named BackupFileName in
// BackupFolder and its subfolders, then (with IncludeDocuments) the whole tree below
// Plan.documents_folder. Every file left out of the archive (unreadable, or a duplicate of a
// name already in it) gets a warning naming it (console/run_warning.h). Hands back the failed
// ending
// "### Abnormal Termination. Error while compressing." when the writer raises an error
// or when today's backup file is not in the written archive. The compression may have
// started during the backup stage; it ends here.
[[nodiscard]] StageResult CompressBackup(BackupCompression& compression);

}  // namespace orv
