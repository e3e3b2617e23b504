// TZipArchive: an archive file opened or created by name, with its entry list.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zip/file_stream.h"
#include "zip/zip_item.h"
#include "zip/zip_options.h"

namespace orv {

class TZipArchive {
 public:
  // Opens the named archive, or creates it empty when no file of that name exists
  // (the name is resolved against the current directory). An existing file must be a
  // zip file; its entries are loaded as Keep. Raises EUnhandledArchiveType,
  // EZipInvalid, EFCreateError or EFOpenError.
  explicit TZipArchive(const std::string& file_name);
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  // The name exactly as assigned.
  const std::string& FileName() const { return file_name_; }
  TZipSettings settings;

  const std::vector<std::unique_ptr<TZipItem>>& Items() const { return items_; }
  bool Changed() const { return changed_; }
  // True for an archive spread over several volumes, which cannot be rewritten.
  bool Spanned() const { return spanned_; }

  // Appends an Add entry unless an entry of the same stored name that is not Drop is
  // already listed (names compared as the platform compares file names); then, with
  // soFreshen or soReplace, the listed entry takes the new source. True when the
  // archive changed.
  bool AddItem(std::unique_ptr<TZipItem> item);
  TZipItem* FindItem(const std::string& stored_name);

  // The open archive file; nullptr once closed.
  FileStream* File() { return file_.get(); }
  // Device and inode of the archive file, to recognise it among the sources.
  const std::string& Identity() const { return identity_; }

  // Closes the file and opens it again by name for reading and writing (EFOpenError).
  void ReopenForWriting();
  void CloseFile() { file_.reset(); }
  // Creates (or empties) a file of the archive's name and makes it the archive file,
  // the next volume of an archive spread over several media (EFCreateError).
  void CreateFileForWriting();
  // After an archive was spread over several media it can no longer be rewritten.
  void MarkSpanned() { spanned_ = true; }
  // Called by the writer after a successful write: drops the Drop entries, makes the
  // rest Keep and clears the changed flag.
  void CommitWrite();

 private:
  void Load();
  std::string IndexKey(const std::string& stored_name) const;
  void RebuildIndex();

  std::string file_name_;
  std::unique_ptr<FileStream> file_;
  std::string identity_;
  std::vector<std::unique_ptr<TZipItem>> items_;
  std::unordered_map<std::string, TZipItem*> index_;
  bool changed_ = false;
  bool spanned_ = false;
};

}  // namespace orv
