#include "zip/zipper.h"

#include <optional>
#include <vector>

#include "platform/path.h"
#include "zip/directory_switch.h"
#include "zip/file_matcher.h"

namespace orv {
namespace {

// Whether a match is the archive file itself: the same device and inode. Only files of
// the archive's current size can be, so only those are opened to be compared.
bool IsArchiveItself(const std::string& path, const FileInfo& info, TZipArchive& archive) {
  if (info.attributes & kAttrDirectory) return false;
  FileStream* file = archive.File();
  if (!file || info.size != file->Size()) return false;
  auto opened = Env::Current()->OpenFile(path, OpenMode::kRead);
  return opened && opened->Identity() == archive.Identity();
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
  Env* env = Env::Current();
  bool wild = IsWildMask(mask);
  bool recurse = (settings_.StoreOptions & soRecurse) != 0;

  struct Match {
    std::string match;
    std::string full_path;
  };
  std::vector<Match> found;
  {
    std::optional<DirectorySwitch> in_base;
    if (KindOfMask(mask) != MaskKind::kQualified) in_base.emplace(settings_.BaseDirectory);
    std::vector<std::string> matches;
    for (const std::string& one : SplitMaskList(mask))
      FindMatches(one, attributes, recurse, &matches);
    for (std::string& match : matches) {
      std::string full_path = env->FullPath(match);
      found.push_back({std::move(match), std::move(full_path)});
    }
  }

  const std::string& archive_name = archive_->FileName();
  for (const Match& m : found) {
    if (!wild && m.match == archive_name) continue;
    if (wild && JoinPath(settings_.BaseDirectory, m.match) == archive_name) continue;
    FileInfo info;
    if (env->GetFileInfo(m.full_path, &info) && IsArchiveItself(m.full_path, info, *archive_))
      continue;
    std::string stored_name = StoredNameOf(m.match, settings_.StoreOptions);
    if (stored_name.empty()) continue;
    auto item = std::make_unique<TZipItem>(TZipItem::New(stored_name, m.full_path));
    if (!archive_->AddItem(std::move(item))) {
      if (OnDuplicate) OnDuplicate(stored_name, m.full_path);
      continue;
    }
    if (settings_.AutoSave) WriteArchive();
  }
}

void TZipper::WriteArchive() {
  if (archive_) ::orv::WriteArchive(*archive_, OnItemFailure);
}

}  // namespace orv
