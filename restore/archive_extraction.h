// The archive's entries written out while the read-back checks them: the backup entry
// into a file of the caller's, the documents (when asked) below a folder, each file and
// folder made new, for its owner alone, through folder handles that follow no link.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "restore/document_names.h"
#include "restore/progress.h"
#include "zip/archive_verify.h"

namespace orv {

class ArchiveExtraction : public ArchiveEntrySink {
 public:
  // backup receives the bytes of the backup entry (BackupFileName). documents is the
  // folder the documents go below, nullptr when they are not restored; places gives
  // each document entry's place there, by the entry's name (checked beforehand with
  // DocumentPathOf). Every byte counts on progress.
  ArchiveExtraction(File& backup, Folder* documents, std::map<std::string, DocumentPath> places,
                    Progress& progress);

  void BeginEntry(const ArchiveEntryInfo& entry) override;
  void EntryData(const char* data, size_t count) override;
  void EndEntry() override;

  // Documents written, folders made.
  int64_t Files() const { return files_; }
  int64_t Folders() const { return folders_; }

  // Removes every file and folder it made below the documents folder, the last made
  // first. Gives what could not be removed, with the reasons; empty when all went.
  std::string RemoveDocuments();

 private:
  // The folder at names below the documents folder, made where missing (an entry that
  // stands there and is no folder, a link among them, fails).
  std::unique_ptr<Folder> FolderAt(const std::vector<std::string>& names);
  void Write(File& file, const char* data, size_t count, const std::string& what);

  File& backup_;
  Folder* documents_;
  std::map<std::string, DocumentPath> places_;
  Progress& progress_;
  File* target_ = nullptr;  // where the current entry's bytes go; nullptr: nowhere
  std::string target_name_;
  std::unique_ptr<File> document_;
  std::vector<std::vector<std::string>> made_;  // what was made, in order
  int64_t files_ = 0;
  int64_t folders_ = 0;
};

}  // namespace orv
