#include "zip/zipper.h"

#include <memory>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/path.h"
#include "zip/file_matcher.h"

namespace orv {
namespace {

// Whether a match is the archive file itself: the same device and inode.
bool IsArchiveItself(const FileInfo& info, TZipArchive& archive) {
  return info.kind == FileKind::kRegular && !archive.Identity().empty() &&
         info.identity == archive.Identity();
}

// The folder that masks without a leading "/" are searched in: the base directory as
// the system resolves it (no link in its path), or the current directory when there is
// none. The process's current directory stays as it is.
std::string SearchFolder(const std::string& base) {
  Env* env = Env::Current();
  if (base.empty()) return env->CurrentDirectory();
  std::string reason, resolved;
  std::unique_ptr<Folder> folder = env->OpenFolder(base, &reason);
  if (!folder || !env->ResolvePathAt(*folder, "", &resolved, &reason)) throw EInOutError(reason);
  return resolved;
}

}  // namespace

void TZipper::SetFileName(const std::string& file_name) {
  if (archive_) {
    ::orv::WriteArchive(*archive_, OnItemFailure);
    archive_.reset();
    file_name_.clear();
  }
  if (file_name.empty()) return;
  archive_ = std::make_unique<TZipArchive>(file_name);
  file_name_ = file_name;
  PassSettings();
  // A base directory given before the archive existed is checked now.
  if (!settings_.BaseDirectory.empty() &&
      !Env::Current()->DirectoryExists(settings_.BaseDirectory)) {
    settings_.BaseDirectory.clear();
    archive_->settings.BaseDirectory.clear();
    throw ENoSuchDirectory();
  }
}

void TZipper::SetBaseDirectory(const std::string& folder) {
  std::string value = folder;
  if (value.size() > 1 && value.back() == kPathSeparator) value.pop_back();
  if (archive_ && !value.empty() && !Env::Current()->DirectoryExists(value))
    throw ENoSuchDirectory();
  settings_.BaseDirectory = value;
  PassSettings();
}

void TZipper::SetStoreOptions(TZipStoreOptions options) {
  settings_.StoreOptions = options;
  PassSettings();
}

void TZipper::SetAutoSave(bool auto_save) {
  settings_.AutoSave = auto_save;
  PassSettings();
}

void TZipper::SetCompressionMethodToUse(TZipCompressionMethod method) {
  settings_.CompressionMethodToUse = method;
  PassSettings();
}

void TZipper::SetDeflationOption(TDeflationOption option) {
  settings_.DeflationOption = option;
  PassSettings();
}

void TZipper::SetTempDirectory(const std::string& folder) {
  settings_.TempDirectory = folder;
  PassSettings();
}

void TZipper::SetPassword(const std::string& password) {
  settings_.Password = password;
  PassSettings();
}

void TZipper::SetCompressionThreads(int threads) {
  settings_.CompressionThreads = threads < 0 ? 0 : threads;
  PassSettings();
}

void TZipper::SetGrowingFile(std::shared_ptr<TGrowingFile> growing) {
  settings_.GrowingFile = std::move(growing);
  PassSettings();
}

void TZipper::PassSettings() {
  if (archive_) archive_->settings = settings_;
}

void TZipper::AddMatchingFiles(const std::string& mask, uint32_t attributes) {
  if (!archive_) throw ENoArchive();
  bool wild = IsWildMask(mask);
  bool recurse = (settings_.StoreOptions & soRecurse) != 0;

  // A list that begins with an absolute path is searched from the current directory.
  const std::string folder = KindOfMask(mask) != MaskKind::kQualified
                                 ? SearchFolder(settings_.BaseDirectory)
                                 : Env::Current()->CurrentDirectory();
  std::vector<FoundEntry> found;
  std::vector<LeftOutEntry> left_out;
  for (const std::string& one : SplitMaskList(mask))
    FindMatches(folder, one, attributes, recurse, &found, &left_out);
  std::vector<std::string> found_paths, left_out_paths;
  for (const FoundEntry& entry : found) found_paths.push_back(PathFrom(folder, entry.match));
  for (const LeftOutEntry& entry : left_out)
    left_out_paths.push_back(PathFrom(folder, entry.match));

  if (OnItemFailure) {
    for (size_t i = 0; i < left_out.size(); ++i) {
      TZipItem item =
          TZipItem::New(StoredNameOf(left_out[i].match, settings_.StoreOptions), left_out_paths[i]);
      OnItemFailure(item, left_out[i].reason);
    }
  }

  const std::string& archive_name = archive_->FileName();
  for (size_t i = 0; i < found.size(); ++i) {
    const FoundEntry& m = found[i];
    if (!wild && m.match == archive_name) continue;
    if (wild && JoinPath(settings_.BaseDirectory, m.match) == archive_name) continue;
    if (IsArchiveItself(m.info, *archive_)) continue;
    std::string stored_name = StoredNameOf(m.match, settings_.StoreOptions);
    if (stored_name.empty()) continue;
    auto item = std::make_unique<TZipItem>(TZipItem::New(stored_name, found_paths[i]));
    item->SourceFolder = m.folder;
    item->SourceRelative = m.relative;
    if (!archive_->AddItem(std::move(item))) {
      if (OnDuplicate) OnDuplicate(stored_name, found_paths[i]);
      continue;
    }
    if (settings_.AutoSave) WriteArchive();
  }
}

void TZipper::WriteArchive() {
  if (archive_) ::orv::WriteArchive(*archive_, OnItemFailure);
}

}  // namespace orv
