#include "restore/restore_archive.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "console/backup_folder.h"
#include "console/database_accounts.h"
#include "console/restored_database.h"
#include "console/run_state.h"
#include "fbaccess/fb_connection.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "restore/archive_extraction.h"
#include "restore/destination_archives.h"
#include "restore/document_names.h"
#include "restore/progress.h"
#include "restore/restore_failure.h"
#include "settings/run_plan.h"
#include "zip/archive_verify.h"

namespace orv {
namespace {

// The prefix of the backup file extracted into the server's folder, as CreateTempFile
// names its files: nobody can know the name beforehand.
constexpr char kExtractedBackupPrefix[] = "ORVBackup-restore-";

// What stands in the way of the command before anything is made.
[[noreturn]] void Refuse(const std::string& what) {
  throw ERestoreFailure(what + "; nothing was done");
}

bool SamePathText(const std::string& a, const std::string& b) {
  return kCaseSensitiveFileNames ? a == b : UpperAscii(a) == UpperAscii(b);
}

// A path without the separators it ends with (a root keeps its own).
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
  return path;
}

// ARCHIVE as the administrator gave it: a name that list gives (a plain name of an
// archive in the destination), otherwise a path.
std::string ArchivePathOf(const RunPlan& plan, const std::string& archive) {
  if (archive.find(kPathSeparator) == std::string::npos && archive.find('/') == std::string::npos &&
      plan.destination != kInvalidSetting) {
    const std::string in_destination = JoinPath(plan.destination, archive);
    if (Env::Current()->FileExists(in_destination)) return in_destination;
  }
  return archive;
}

// The new database must not be the live one nor stand anywhere yet. Where the server is
// this machine the name is looked at on disk too: an entry there (a link among them) is
// refused, and one that leads to the live database's file is named so.
void CheckNewDatabase(const RunPlan& plan, const std::string& database) {
  const std::string shown = EscapeControlCharacters(database);
  if (SamePathText(database, plan.data_path) || SamePathText(database, plan.local_data_path)) {
    Refuse(shown + " is the live database");
  }
  if (!IsLocalHost(plan.host)) return;
  Env* env = Env::Current();
  std::string reason;
  std::unique_ptr<Folder> folder = env->OpenFolder(FolderPartOf(database), &reason);
  if (!folder) {
    Refuse("the folder of " + shown + " cannot be opened: " + TrimSystemReason(reason));
  }
  FileInfo info;
  if (!env->GetFileInfoAt(*folder, FileNameOf(database), &info)) return;
  std::string resolved;
  std::string live;
  std::unique_ptr<Folder> live_folder = env->OpenFolder(FolderPartOf(plan.local_data_path));
  if (live_folder && env->ResolvePathAt(*folder, FileNameOf(database), &resolved) &&
      env->ResolvePathAt(*live_folder, FileNameOf(plan.local_data_path), &live) &&
      resolved == live) {
    Refuse(shown + " is the live database");
  }
  Refuse(shown + " already exists; the restore only creates a new database");
}

// The folder the documents go into: made now (for its owner alone) when it does not
// exist, otherwise an empty folder (not a link).
class DocumentsFolder {
 public:
  explicit DocumentsFolder(const std::string& path) {
    Env* env = Env::Current();
    const std::string full = WithoutTrailingSeparators(env->FullPath(path));
    shown_ = EscapeControlCharacters(full);
    name_ = FileNameOf(full);
    std::string reason;
    parent_ = env->OpenFolder(FolderPartOf(full), &reason);
    if (!parent_ || name_.empty()) {
      Refuse("the documents folder " + shown_ +
             " cannot be made: " + (parent_ ? "it is a root" : TrimSystemReason(reason)));
    }
    FileInfo info;
    if (env->GetFileInfoAt(*parent_, name_, &info)) {
      if (info.kind != FileKind::kFolder)
        Refuse("the documents folder " + shown_ + " is no folder");
      folder_ = env->OpenFolderAt(*parent_, name_, &reason);
      std::vector<FileInfo> entries;
      std::vector<EntryFailure> failures;
      if (!folder_ || !env->ListFolder(*folder_, &entries, &failures, &reason)) {
        Refuse("the documents folder " + shown_ + " cannot be read: " + TrimSystemReason(reason));
      }
      if (!entries.empty() || !failures.empty()) {
        Refuse("the documents folder " + shown_ + " is not empty");
      }
    } else {
      folder_ = env->MakeFolderAt(*parent_, name_, &reason);
      if (!folder_) {
        Refuse("the documents folder " + shown_ + " cannot be made: " + TrimSystemReason(reason));
      }
      made_ = true;
    }
  }

  Folder& Handle() { return *folder_; }
  const std::string& Shown() const { return shown_; }

  // Removes the folder when this program made it; what could not be removed otherwise.
  std::string RemoveIfMade() {
    if (!made_) return std::string();
    folder_.reset();
    std::string reason;
    if (Env::Current()->RemoveEntryAt(*parent_, name_, &reason)) return std::string();
    return shown_ + " (" + TrimSystemReason(reason) + ")";
  }

 private:
  std::unique_ptr<Folder> parent_;
  std::unique_ptr<Folder> folder_;
  std::string name_;
  std::string shown_;
  bool made_ = false;
};

// Where each document entry goes; a name that could leave the folder refuses the whole
// command.
std::map<std::string, DocumentPath> DocumentPlaces(const std::vector<ArchiveEntryInfo>& entries,
                                                   const RunPlan& plan) {
  const std::string prefix = StoredDocumentsPrefix(plan.documents_folder);
  std::map<std::string, DocumentPath> places;
  for (const ArchiveEntryInfo& entry : entries) {
    if (entry.name == BackupFileName) continue;
    const std::string& name = entry.name;
    std::string why;
    std::optional<DocumentPath> path = DocumentPathOf(name, prefix, &why);
    if (!path) {
      Refuse("the archive's entry " + EscapeControlCharacters(name) +
             " would be written outside the documents folder (it " + why + ")");
    }
    places[entry.name] = *path;
  }
  return places;
}

ServerAccess AccessOf(const RunPlan& plan) {
  return ServerAccess{plan.host + "/" + plan.port, plan.client_library, BackupServiceUserName,
                      BackupServicePassword};
}

// The restored tables beside the live database's, with their rows; a table one of them
// lacks shows "missing" there. The live database may be gone (that is often why a
// restore is made): then only the restored side is shown.
std::string TableComparison(const ServerAccess& access, const RunPlan& plan,
                            TFBConnection& restored) {
  std::map<std::string, std::pair<std::string, std::string>> rows;
  for (const std::string& table : UserTables(restored)) {
    rows[table] = {"missing", GroupedNumber(RowCount(restored, table))};
  }
  std::string live_note;
  try {
    std::unique_ptr<TFBConnection> live = ConnectToDatabase(access, plan.data_path);
    for (const std::string& table : UserTables(*live)) {
      auto& row = rows[table];
      row.first = GroupedNumber(RowCount(*live, table));
      if (row.second.empty()) row.second = "missing";
    }
  } catch (const std::exception& error) {
    live_note = "The live database could not be opened (" + OnOneLine(error.what()) +
                "): only the restored side is shown.\n";
    for (auto& [table, row] : rows) row.first = "-";
  }
  size_t width = std::string("Table").size();
  for (const auto& [table, row] : rows) width = std::max(width, table.size());
  auto line = [&](const std::string& table, const std::string& live, const std::string& restored) {
    auto right = [](const std::string& text, size_t size) {
      return std::string(size > text.size() ? size - text.size() : 0, ' ') + text;
    };
    return table + std::string(width - table.size(), ' ') + "  " + right(live, 12) + "  " +
           right(restored, 12) + "\n";
  };
  std::string text = live_note + line("Table", "Live", "Restored");
  for (const auto& [table, row] : rows) text += line(table, row.first, row.second);
  return text;
}

// What the program made and removes again however the command ends: the extracted
// backup file always, the new database and the documents when the command failed.
class Leftovers {
 public:
  explicit Leftovers(const ServerAccess& access, const RunPlan& plan)
      : access_(access), plan_(plan) {}
  ~Leftovers() { RemoveBackup(); }

  void SetBackup(const std::string& path) { backup_ = path; }
  void SetDatabase(const std::string& path) { database_ = path; }
  void SetDocuments(DocumentsFolder* folder, ArchiveExtraction* extraction) {
    documents_ = folder;
    extraction_ = extraction;
  }

  // Removes what a failed command made; what was left behind, in words.
  std::string RemoveAll() {
    std::string left = RemoveBackup();
    if (!database_.empty()) {
      RemoveRestoredDatabase(access_, database_, plan_.local_data_path);
      FileInfo found;
      if (IsLocalHost(plan_.host) && Env::Current()->GetFileInfo(database_, &found)) {
        left += (left.empty() ? "" : ", ") + EscapeControlCharacters(database_);
      }
      database_.clear();
    }
    if (extraction_) {
      const std::string documents = extraction_->RemoveDocuments();
      if (!documents.empty()) left += (left.empty() ? "" : ", ") + documents;
    }
    if (documents_) {
      const std::string folder = documents_->RemoveIfMade();
      if (!folder.empty()) left += (left.empty() ? "" : ", ") + folder;
    }
    return left.empty() ? "nothing was left behind" : "left behind: " + left;
  }

 private:
  std::string RemoveBackup() {
    if (backup_.empty()) return std::string();
    std::string reason;
    const std::string path = backup_;
    backup_.clear();
    if (Env::Current()->RemoveFile(path, &reason)) return std::string();
    return EscapeControlCharacters(path) + " (" + TrimSystemReason(reason) + ")";
  }

  const ServerAccess& access_;
  const RunPlan& plan_;
  std::string backup_;
  std::string database_;
  DocumentsFolder* documents_ = nullptr;
  ArchiveExtraction* extraction_ = nullptr;
};

}  // namespace

void RestoreArchive(const RestorePlace& place, const RestoreCommand& command) {
  Env* env = Env::Current();
  const RunPlan& plan = place.plan;
  if (plan.host == kInvalidSetting || plan.data_path.empty()) {
    Refuse("the settings name no database connection");
  }
  const std::string archive_path = ArchivePathOf(plan, command.archive);
  const std::string shown_archive = EscapeControlCharacters(archive_path);
  const std::string database =
      IsLocalHost(plan.host) ? env->FullPath(command.new_database) : command.new_database;
  CheckNewDatabase(plan, database);

  std::string reason;
  std::unique_ptr<File> archive = env->OpenFile(archive_path, OpenMode::kRead, &reason);
  if (!archive)
    Refuse("cannot open the archive " + shown_archive + ": " + TrimSystemReason(reason));
  std::vector<ArchiveEntryInfo> entries;
  try {
    entries = ListArchive(*archive);
  } catch (const EArchiveVerifyError& error) {
    Refuse("the archive " + shown_archive + " did not pass verification: " + error.Message());
  }
  const ArchiveEntryInfo* backup_entry = FindBackupEntry(entries);
  if (!backup_entry) Refuse("the archive " + shown_archive + " holds no " + BackupFileName);
  const std::string taken = EntryTimeText(*backup_entry);
  int64_t total = 0;
  for (const ArchiveEntryInfo& entry : entries) {
    if (command.documents.empty() && entry.name != BackupFileName) continue;
    total += static_cast<int64_t>(entry.size);
  }
  std::map<std::string, DocumentPath> places;
  if (!command.documents.empty()) places = DocumentPlaces(entries, plan);
  std::unique_ptr<DocumentsFolder> documents;
  if (!command.documents.empty()) documents = std::make_unique<DocumentsFolder>(command.documents);

  const ServerAccess access = AccessOf(plan);
  Leftovers leftovers(access, plan);
  // Both live until what they made has been removed.
  std::unique_ptr<File> backup;
  std::unique_ptr<ArchiveExtraction> extraction;
  Progress progress;
  std::string step;
  try {
    step = "the server's backup folder could not be made";
    if (!MakeServerFolder(place.backup_folder, &reason)) {
      throw Error(EscapeControlCharacters(place.backup_folder) + ": " + reason);
    }
    step = "the backup could not be extracted";
    std::string backup_path;
    backup =
        env->CreateTempFile(place.backup_folder, kExtractedBackupPrefix, &backup_path, &reason);
    if (!backup)
      throw Error("no new file in " + EscapeControlCharacters(place.backup_folder) + ": " + reason);
    leftovers.SetBackup(backup_path);
    extraction = std::make_unique<ArchiveExtraction>(
        *backup, documents ? &documents->Handle() : nullptr, std::move(places), progress);
    leftovers.SetDocuments(documents.get(), extraction.get());
    step = "the archive did not pass verification";
    progress.Start("Checking and extracting " + FileNameOf(archive_path), total);
    ArchiveReadOptions options;
    options.password = place.password;
    options.sink = extraction.get();
    ReadArchive(*archive, options);
    progress.Finish();
    step = "the backup could not be extracted";
    backup.reset();
    if (!env->ShareFileWithServer(backup_path, &reason)) throw Error(reason);

    // Asked again now that the extraction, which may take minutes, is over: a database
    // made under the name meanwhile is refused before the restore could fail on it and
    // the clean-up take it for a half-restored one.
    step = "the restore could not begin";
    FileInfo taken_meanwhile;
    if (IsLocalHost(plan.host) && env->GetFileInfo(database, &taken_meanwhile)) {
      throw Error(EscapeControlCharacters(database) + " was made by someone else meanwhile");
    }
    step = "the server's restore failed";
    leftovers.SetDatabase(database);
    progress.Line("The server restores " + std::string(BackupFileName) + " of " + taken + " into " +
                  EscapeControlCharacters(database) + ":");
    RestoreThroughServer(access, backup_path, database,
                         [&](const std::string& line) { progress.Line("  " + line); });

    step = "the restored database did not pass its check";
    std::unique_ptr<TFBConnection> restored = ConnectToDatabase(access, database);
    if (!IsOnline(*restored)) {
      throw Error("it is not online: the restore did not complete");
    }
    const std::string comparison = TableComparison(access, plan, *restored);
    restored.reset();
    std::string text = "Restored " + FileNameOf(archive_path) + " (backup of " + taken +
                       ") into the new database\n  " + EscapeControlCharacters(database) +
                       "\nIt is online. Its tables and rows beside the live database's:\n\n" +
                       comparison + "\n";
    if (documents) {
      text += "Documents: " + std::to_string(extraction->Files()) + " file(s) and " +
              std::to_string(extraction->Folders()) + " folder(s) written into " +
              documents->Shown() + ".\n";
    }
    text += "The live database " + EscapeControlCharacters(plan.data_path) +
            " was not changed.\n\n"
            "To work with the restored database, stop the application, then either point\n"
            "the application's database (its alias in the server's databases.conf, or its\n"
            "data path) at the new file, or, with the server stopped, move the live database\n"
            "aside and put the new file in its place under the live database's name.\n";
    env->WriteToConsole(text);
  } catch (const std::exception& error) {
    progress.Finish();
    backup.reset();
    const std::string left = leftovers.RemoveAll();
    throw ERestoreFailure(step + ": " + error.what() + "; " + left);
  }
}

}  // namespace orv
