#include "restore/archive_extraction.h"

#include "console/run_state.h"
#include "platform/error.h"
#include "platform/text.h"

namespace orv {
namespace {

std::string Joined(const std::vector<std::string>& names, char separator) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : std::string(1, separator)) + name;
  return text;
}

}  // namespace

ArchiveExtraction::ArchiveExtraction(File& backup, Folder* documents,
                                     std::map<std::string, DocumentPath> places, Progress& progress)
    : backup_(backup), documents_(documents), places_(std::move(places)), progress_(progress) {}

std::unique_ptr<Folder> ArchiveExtraction::FolderAt(const std::vector<std::string>& names) {
  Env* env = Env::Current();
  std::string reason;
  std::unique_ptr<Folder> current = env->OpenFolderAt(*documents_, "", &reason);
  std::vector<std::string> walked;
  for (const std::string& name : names) {
    walked.push_back(name);
    if (!current) break;
    FileInfo info;
    std::unique_ptr<Folder> next;
    if (env->GetFileInfoAt(*current, name, &info)) {
      if (info.kind != FileKind::kFolder) {
        throw Error(Joined(walked, '/') +
                    " already stands in the documents folder and is no folder");
      }
      next = env->OpenFolderAt(*current, name, &reason);
    } else {
      next = env->MakeFolderAt(*current, name, &reason);
      if (next) {
        made_.push_back(walked);
        ++folders_;
      }
    }
    current = std::move(next);
  }
  if (!current) throw Error("cannot make the folder " + Joined(walked, '/') + ": " + reason);
  return current;
}

void ArchiveExtraction::BeginEntry(const ArchiveEntryInfo& entry) {
  target_ = nullptr;
  document_.reset();
  target_name_ = EscapeControlCharacters(entry.name);
  if (entry.name == BackupFileName) {
    target_ = &backup_;
    return;
  }
  if (!documents_) return;
  const auto place = places_.find(entry.name);
  if (place == places_.end() || place->second.names.empty()) return;
  const DocumentPath& path = place->second;
  if (path.folder) {
    FolderAt(path.names);
    return;
  }
  std::vector<std::string> parent(path.names.begin(), path.names.end() - 1);
  std::unique_ptr<Folder> folder = FolderAt(parent);
  std::string reason;
  document_ = Env::Current()->CreateFileAt(*folder, path.names.back(), &reason);
  if (!document_) {
    throw Error("cannot make " + Joined(path.names, '/') + " in the documents folder: " + reason);
  }
  made_.push_back(path.names);
  ++files_;
  target_ = document_.get();
}

void ArchiveExtraction::Write(File& file, const char* data, size_t count, const std::string& what) {
  if (file.Write(data, count) != count)
    throw Error("cannot write " + what + ": " + file.LastError());
}

void ArchiveExtraction::EntryData(const char* data, size_t count) {
  if (Env::Current()->StopRequested()) throw Error("stopped while the archive was read");
  if (target_) Write(*target_, data, count, target_name_);
  progress_.Advance(static_cast<int64_t>(count));
}

void ArchiveExtraction::EndEntry() {
  document_.reset();
  target_ = nullptr;
}

std::string ArchiveExtraction::RemoveDocuments() {
  document_.reset();
  target_ = nullptr;
  std::string left;
  if (!documents_) return left;
  Env* env = Env::Current();
  for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
    std::vector<std::string> parent(made->begin(), made->end() - 1);
    std::string reason;
    std::unique_ptr<Folder> folder =
        env->OpenFolderAt(*documents_, Joined(parent, kPathSeparator), &reason);
    if (!folder || !env->RemoveEntryAt(*folder, made->back(), &reason)) {
      left +=
          (left.empty() ? "" : ", ") + Joined(*made, '/') + " (" + TrimSystemReason(reason) + ")";
    }
  }
  made_.clear();
  return left;
}

}  // namespace orv
