// TZipper: the zip writer component. Created with defaults, given a FileName (which
// opens or creates the archive at once), a BaseDirectory and StoreOptions, fed with
// AddMatchingFiles, told to WriteArchive, and destroyed (which closes the archive file
// without writing). Everything runs synchronously on the caller's thread; each entry is deflated on
// a pool of threads that lives while the entry is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zip/archive_writer.h"
#include "zip/zip_archive.h"
#include "zip/zip_errors.h"
#include "zip/zip_options.h"

namespace orv {

// The attribute mask that lists every entry: read-only, hidden, system, volume label,
// folder and archive.
inline constexpr uint32_t kAllAttributes = 63;

class TZipper {
 public:
  TZipper() = default;
  TZipper(const TZipper&) = delete;
  TZipper& operator=(const TZipper&) = delete;

  // Writes any archive already open (as WriteArchive does) and closes it, then opens
  // the named archive or creates it empty (resolved against the current directory);
  // an empty name leaves no archive open. Raises EUnhandledArchiveType (an extension
  // other than .ZIP/.JAR for a new file, or a file that is no zip file), EZipInvalid,
  // EFCreateError "Cannot create file \"%s\". %s", EFOpenError, ENoSuchDirectory.
  void SetFileName(const std::string& file_name);
  const std::string& FileName() const { return file_name_; }

  // One trailing "/" is dropped (except from "/"). Raises ENoSuchDirectory for a
  // folder that does not exist, keeping the previous value; empty is accepted.
  void SetBaseDirectory(const std::string& folder);
  const std::string& BaseDirectory() const { return settings_.BaseDirectory; }

  // Replaces the whole set (soStripDrive | soRemoveDots by default).
  void SetStoreOptions(TZipStoreOptions options);
  TZipStoreOptions StoreOptions() const { return settings_.StoreOptions; }

  // When true, the archive is written after every entry added.
  void SetAutoSave(bool auto_save);
  bool AutoSave() const { return settings_.AutoSave; }

  void SetCompressionMethodToUse(TZipCompressionMethod method);
  TZipCompressionMethod CompressionMethodToUse() const { return settings_.CompressionMethodToUse; }

  void SetDeflationOption(TDeflationOption option);
  TDeflationOption DeflationOption() const { return settings_.DeflationOption; }

  // Where staging buffers put their swap files; empty (or missing) means the system's
  // temporary folder.
  void SetTempDirectory(const std::string& folder);
  const std::string& TempDirectory() const { return settings_.TempDirectory; }

  // How many threads deflate each entry: 0 (the default) means one per online core.
  // The archive's bytes are the same whatever the number.
  void SetCompressionThreads(int threads);
  int CompressionThreads() const { return settings_.CompressionThreads; }

  // The password every entry with data is encrypted with, by the zip format's AES
  // extension (AES-256); empty (the default): nothing is encrypted.
  void SetPassword(const std::string& password);

  // The file of this entry (its full path) is still being written: it is read as it
  // grows until growing->Finish (see zip/growing_file.h). nullptr: none.
  void SetGrowingFile(std::shared_ptr<TGrowingFile> growing);

  // Adds an entry for every file and folder the mask (or ";" list of masks) matches,
  // searching subfolders with soRecurse. A mask without a leading "/" is searched in
  // BaseDirectory. attributes: hidden (2), system (4) and folder (16) entries count
  // only with their bit. A name already in the archive is not added again; the archive
  // file itself (the same device and inode) is never added. What the search leaves out
  // (see FindMatches in zip/file_matcher.h: pipes, sockets, devices, links that point
  // outside the mask's folder, entries that cannot be examined, folders that cannot be
  // listed) is told to OnItemFailure at once, with a reason such as "not a regular file
  // (named pipe)". Raises ENoArchive without an archive, EInOutError when BaseDirectory
  // cannot be opened. The process's current directory is never changed.
  void AddMatchingFiles(const std::string& mask, uint32_t attributes);

  // Writes the archive when something changed (see zip/archive_writer.h); does
  // nothing without an archive.
  void WriteArchive();

  // The open archive and its entries; nullptr when none is open.
  TZipArchive* Archive() { return archive_.get(); }

  // Told about every match left out by AddMatchingFiles, and every entry left out of a
  // write because its file could not be read. item.SourcePath names it for the log.
  ItemFailureHandler OnItemFailure;
  // Told about every match not added because an entry of that name is already listed.
  std::function<void(const std::string& stored_name, const std::string& source_path)> OnDuplicate;

 private:
  void PassSettings();

  std::string file_name_;
  TZipSettings settings_;
  std::unique_ptr<TZipArchive> archive_;
};

}  // namespace orv
