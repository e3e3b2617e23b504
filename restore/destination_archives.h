// The archives of the destination folder that this system names, and what each one's
// central directory tells: when its backup was taken, its size, whether it is encrypted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip/archive_verify.h"

namespace orv {

struct ListedArchive {
  std::string name;  // in the destination folder
  std::string path;
  int64_t size = 0;  // bytes of the archive file
  // When the backup inside was taken, from its entry's time: "yyyy-mm-dd hh:nn", and a
  // key that sorts by it; empty and 0 when the archive has no backup entry or cannot be
  // read.
  std::string backup_time;
  uint32_t time_key = 0;
  bool encrypted = false;   // an entry is encrypted
  int64_t backup_size = 0;  // inflated bytes of the backup entry
  std::string problem;      // why the directory could not be read; empty when it was
};

// The backup entry (BackupFileName) of an archive's entries; nullptr when it has none.
const ArchiveEntryInfo* FindBackupEntry(const std::vector<ArchiveEntryInfo>& entries);

// "yyyy-mm-dd hh:nn" of an entry's time as the zip format keeps it.
std::string EntryTimeText(const ArchiveEntryInfo& entry);

// Every regular file of destination whose name SchemeOfArchiveName recognises (links
// neither followed nor listed), newest backup first (then by name), each with what its
// central directory tells. Raises ERestoreFailure when the folder cannot be listed.
std::vector<ListedArchive> ListDestinationArchives(const std::string& destination);

// Reads a listed archive back as the nightly run checks its copy: every entry inflates
// to its size and CRC-32, and an encrypted one matches password and its authentication
// code, the backup entry among them. Empty when it passes, otherwise why not.
std::string VerifyListedArchive(const ListedArchive& archive, const std::string& password);

}  // namespace orv
