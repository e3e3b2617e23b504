#include "restore/destination_archives.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "console/archive_names.h"
#include "console/run_state.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"
#include "restore/restore_failure.h"

namespace orv {

const ArchiveEntryInfo* FindBackupEntry(const std::vector<ArchiveEntryInfo>& entries) {
  for (const ArchiveEntryInfo& entry : entries) {
    if (entry.name == BackupFileName) return &entry;
  }
  return nullptr;
}

std::string EntryTimeText(const ArchiveEntryInfo& entry) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", (entry.dos_date >> 9) + 1980,
                (entry.dos_date >> 5) & 0x0F, entry.dos_date & 0x1F, entry.dos_time >> 11,
                (entry.dos_time >> 5) & 0x3F);
  return text;
}

std::vector<ListedArchive> ListDestinationArchives(const std::string& destination) {
  Env* env = Env::Current();
  std::vector<FileInfo> entries;
  std::string reason;
  if (!env->ListDirectory(destination, &entries, &reason)) {
    throw ERestoreFailure("cannot list the destination " + EscapeControlCharacters(destination) +
                          ": " + TrimSystemReason(reason));
  }
  std::vector<ListedArchive> archives;
  for (const FileInfo& entry : entries) {
    if (entry.is_symlink || entry.kind != FileKind::kRegular || !SchemeOfArchiveName(entry.name)) {
      continue;
    }
    ListedArchive archive;
    archive.name = entry.name;
    archive.path = JoinPath(destination, entry.name);
    archive.size = entry.size;
    std::unique_ptr<File> file = env->OpenFile(archive.path, OpenMode::kRead, &reason);
    if (!file) {
      archive.problem = "cannot be opened: " + TrimSystemReason(reason);
    } else {
      try {
        const std::vector<ArchiveEntryInfo> listed = ListArchive(*file);
        archive.encrypted = std::any_of(listed.begin(), listed.end(),
                                        [](const ArchiveEntryInfo& e) { return e.encrypted; });
        if (const ArchiveEntryInfo* backup = FindBackupEntry(listed)) {
          archive.backup_time = EntryTimeText(*backup);
          archive.time_key = (static_cast<uint32_t>(backup->dos_date) << 16) | backup->dos_time;
          archive.backup_size = static_cast<int64_t>(backup->size);
        } else {
          archive.problem = std::string("holds no ") + BackupFileName;
        }
      } catch (const EArchiveVerifyError& error) {
        archive.problem = error.Message();
      }
    }
    archives.push_back(std::move(archive));
  }
  std::stable_sort(archives.begin(), archives.end(),
                   [](const ListedArchive& a, const ListedArchive& b) {
                     return a.time_key != b.time_key ? a.time_key > b.time_key : a.name < b.name;
                   });
  return archives;
}

std::string VerifyListedArchive(const ListedArchive& archive, const std::string& password) {
  if (!archive.problem.empty()) return archive.problem;
  std::string reason;
  std::unique_ptr<File> file = Env::Current()->OpenFile(archive.path, OpenMode::kRead, &reason);
  if (!file) return "cannot be opened: " + TrimSystemReason(reason);
  try {
    VerifyArchive(*file, BackupFileName, archive.backup_size, password);
  } catch (const EArchiveVerifyError& error) {
    return error.Message();
  }
  return std::string();
}

}  // namespace orv
