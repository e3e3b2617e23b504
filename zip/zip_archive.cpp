/*
 * Opens a zip archive by name, or creates an empty one, and reads its central directory into a
 * list of TZipItem entries with a name index. The constructor rejects tar, gzip and bzip2
 * extensions, creates a missing .ZIP or .JAR name, and otherwise opens the file read-only and
 * calls Load when the file is not empty. Load finds the end of central directory record, switches
 * to the Zip64 record when a field is at its maximum, and parses the directory as it streams in.
 * The index_ map points into items_, so AddItem and CommitWrite update it in step with the list.
 * ReopenForWriting and CreateFileForWriting replace the open file for the writer.
 */
#include "zip/zip_archive.h"

#include <algorithm>
#include <cstring>

#include "platform/path.h"
#include "platform/text.h"
#include "zip/dos_time.h"
#include "zip/file_matcher.h"
#include "zip/zip_errors.h"
#include "zip/zip_names.h"

namespace orv {
namespace {

// kZip covers .ZIP and .JAR, kUnhandled covers tar, gzip and bzip2 extensions, and kOther covers
// everything else, including names with no extension.
enum class ArchiveKind { kZip, kOther, kUnhandled };

// Only the text from the last dot of the final path component counts, upper-cased: "b.tar.gz"
// gives ".GZ", which is kUnhandled, and "a.Zip" gives kZip.
ArchiveKind KindOfName(const std::string& file_name) {
  std::string name = FileNameOf(file_name);
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : UpperAscii(name.substr(dot));
  if (extension == ".ZIP" || extension == ".JAR") return ArchiveKind::kZip;
  for (const char* other : {".TAR", ".GZ", ".TGZ", ".BZ2", ".TBZ"})
    if (extension == other) return ArchiveKind::kUnhandled;
  return ArchiveKind::kOther;
}

bool ReadAt(FileStream& file, int64_t position, void* buffer, size_t count) {
  // Succeeds only if the seek lands exactly on the position and the full count is read.
  return file.Seek(position) == position && file.Read(buffer, count) == count;
}

// Where the end of central directory record starts, or -1: first right at the end (no
// comment), then scanning backwards in growing windows for a record whose comment fits
// in the bytes after it.
int64_t FindEndRecord(FileStream& file) {
  int64_t size = file.Size();
  if (size < static_cast<int64_t>(kEndRecordSize)) return -1;
  char tail[kEndRecordSize];
  // Fast path: a record at the very end whose comment length field (offset 20) is zero.
  if (ReadAt(file, size - kEndRecordSize, tail, kEndRecordSize) &&
      GetLittle32(tail) == kEndRecordSignature && GetLittle16(tail + 20) == 0)
    return size - static_cast<int64_t>(kEndRecordSize);

  // Windows start at 512 bytes and double up to 64 KiB.
  int64_t window = 512;
  int64_t end = size;
  std::string buffer;
  for (;;) {
    int64_t start = std::max<int64_t>(0, end - window);
    buffer.resize(static_cast<size_t>(end - start));
    if (!ReadAt(file, start, buffer.data(), buffer.size())) return -1;
    for (int64_t i = static_cast<int64_t>(buffer.size()) - static_cast<int64_t>(kEndRecordSize);
         i >= 0; --i) {
      const char* at = buffer.data() + i;
      if (GetLittle32(at) != kEndRecordSignature) continue;
      int64_t record = start + i;
      // A signature counts only if the comment length it declares fits in the bytes after the
      // record. For example, in a file of 1000 bytes, a record at 900 leaves 1000 − 900 − 22 = 78
      // bytes, so a comment of up to 78 bytes is accepted.
      if (size - record - static_cast<int64_t>(kEndRecordSize) >= GetLittle16(at + 20))
        return record;
    }
    if (start == 0) return -1;
    // The next window ends kEndRecordSize − 1 bytes past the current start. A record that starts
    // just before the current window and runs into it is then still found, without testing any
    // start twice.
    end = start + static_cast<int64_t>(kEndRecordSize) - 1;
    window = std::min<int64_t>(window * 2, 65536);
  }
}

}  // namespace

TZipArchive::TZipArchive(const std::string& file_name) : file_name_(file_name) {
  Env* env = Env::Current();
  ArchiveKind kind = KindOfName(file_name);
  // Unhandled kinds are refused before the file system is touched.
  if (kind == ArchiveKind::kUnhandled) throw EUnhandledArchiveType();
  std::string reason;
  if (!env->FileExists(file_name) && !env->DirectoryExists(file_name)) {
    // Only zip-like names are created when missing. A missing name of any other kind is refused.
    if (kind != ArchiveKind::kZip) throw EUnhandledArchiveType();
    auto created = env->OpenFile(file_name, OpenMode::kCreateNew, &reason);
    if (!created)
      throw EFCreateError("Cannot create file \"" + env->FullPath(file_name) + "\". " + reason);
    file_ = std::make_unique<FileStream>(std::move(created));
    identity_ = file_->file().Identity();
    return;
  }
  auto opened = env->OpenFile(file_name, OpenMode::kRead, &reason);
  if (!opened)
    throw EFOpenError("Cannot open file \"" + env->FullPath(file_name) + "\". " + reason);
  file_ = std::make_unique<FileStream>(std::move(opened));
  identity_ = file_->file().Identity();
  // A file of zero bytes is not parsed and stays an empty archive.
  if (file_->Size() > 0) Load();
}

void TZipArchive::Load() {
  FileStream& file = *file_;
  char first[4];
  // The spanning marker only decides the error when no end record is found: EZipInvalid with the
  // marker, EUnhandledArchiveType without it.
  bool spanning_marker = ReadAt(file, 0, first, 4) && GetLittle32(first) == kSpanningSignature;
  int64_t end_record = FindEndRecord(file);
  if (end_record < 0) {
    if (spanning_marker) throw EZipInvalid();
    throw EUnhandledArchiveType();
  }
  char record[kEndRecordSize];
  if (!ReadAt(file, end_record, record, kEndRecordSize)) throw EZipInvalid();
  uint32_t this_disk = GetLittle16(record + 4);
  uint32_t directory_disk = GetLittle16(record + 6);
  uint64_t entries = GetLittle16(record + 10);
  uint64_t directory_size = GetLittle32(record + 12);
  uint64_t directory_offset = GetLittle32(record + 16);

  // A field at its 16- or 32-bit maximum means the real value is in the Zip64 end record. That
  // record is found through the locator just before the end record. Without a locator, the values
  // read so far stand.
  if (entries == kMax16 || GetLittle16(record + 8) == kMax16 || directory_size == kMax32 ||
      directory_offset == kMax32 || this_disk == kMax16 || directory_disk == kMax16) {
    char locator[kZip64LocatorSize];
    int64_t at = end_record - static_cast<int64_t>(kZip64LocatorSize);
    if (at >= 0 && ReadAt(file, at, locator, kZip64LocatorSize) &&
        GetLittle32(locator) == kZip64LocatorSignature) {
      char zip64[kZip64EndRecordSize];
      int64_t zip64_at = static_cast<int64_t>(GetLittle64(locator + 8));
      if (!ReadAt(file, zip64_at, zip64, kZip64EndRecordSize) ||
          GetLittle32(zip64) != kZip64EndRecordSignature)
        throw EZipInvalid();
      this_disk = GetLittle32(zip64 + 16);
      directory_disk = GetLittle32(zip64 + 20);
      entries = GetLittle64(zip64 + 32);
      directory_size = GetLittle64(zip64 + 40);
      directory_offset = GetLittle64(zip64 + 48);
    }
  }
  // The directory lies on other media, so no entries are loaded.
  if (this_disk != 0 || directory_disk != 0) {
    // The central directory of a multi-volume set lies on other media.
    spanned_ = true;
    return;
  }

  int64_t size = file.Size();
  // Written as a subtraction so that offset plus size cannot overflow. For example, with size 1000
  // and offset 900, a directory of 200 bytes exceeds the 100 bytes left and is refused.
  if (directory_offset > static_cast<uint64_t>(size) ||
      directory_size > static_cast<uint64_t>(size) - directory_offset)
    throw EZipInvalid();
  if (file.Seek(static_cast<int64_t>(directory_offset)) != static_cast<int64_t>(directory_offset))
    throw EZipInvalid();

  // Parse the directory as it streams in, a large chunk at a time.
  std::string pending;
  // pending holds unparsed directory bytes, consumed counts those already parsed, and left counts
  // directory bytes not yet read. The loop refills pending while Parse returns 0. It throws
  // EZipInvalid when the directory is used up first or a read comes back short.
  uint64_t left = directory_size;
  std::vector<char> chunk(1 << 20);
  size_t consumed = 0;
  for (uint64_t n = 0; n < entries; ++n) {
    auto item = std::make_unique<TZipItem>();
    for (;;) {
      size_t used = TZipDirectoryFileHeader::Parse(std::string_view(pending).substr(consumed),
                                                   &item->central);
      if (used > 0) {
        consumed += used;
        break;
      }
      if (left == 0) throw EZipInvalid();
      size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
      if (file.Read(chunk.data(), want) != want) throw EZipInvalid();
      left -= want;
      // The parsed prefix is dropped before appending, so pending holds at most one partial header
      // plus one chunk.
      pending.erase(0, consumed);
      consumed = 0;
      pending.append(chunk.data(), want);
    }
    // An entry that starts on another disk marks the archive spanned, but loading goes on.
    if (item->central.disk_number_start != 0) spanned_ = true;
    item->StoredName = DecodeLoadedName(item->central);
    item->EntryAction = TEntryAction::Keep;
    items_.push_back(std::move(item));
  }
  RebuildIndex();
}

std::string TZipArchive::IndexKey(const std::string& stored_name) const {
  // Where file names are case-insensitive, only ASCII letters are folded.
  return kCaseSensitiveFileNames ? stored_name : UpperAscii(stored_name);
}

void TZipArchive::RebuildIndex() {
  index_.clear();
  // emplace keeps the first item for a key, so a later duplicate name stays in items_ but is not
  // indexed.
  for (auto& item : items_) index_.emplace(IndexKey(item->StoredName), item.get());
}

TZipItem* TZipArchive::FindItem(const std::string& stored_name) {
  auto found = index_.find(IndexKey(stored_name));
  return found == index_.end() ? nullptr : found->second;
}

bool TZipArchive::AddItem(std::unique_ptr<TZipItem> item) {
  TZipItem* existing = FindItem(item->StoredName);
  if (existing && existing->EntryAction != TEntryAction::Drop) {
    // soReplace always takes the new source. soFreshen takes it only when the source file is
    // newer, comparing DOS date and time packed as date << 16 | time so that the date decides
    // first. A source whose file info cannot be read is not taken.
    bool take = (settings.StoreOptions & soReplace) != 0;
    if (!take && (settings.StoreOptions & soFreshen) != 0) {
      FileInfo info;
      if (Env::Current()->GetFileInfo(item->SourcePath, &info)) {
        DosDateTime stamp = DosDateTimeOfFileTime(info.modified);
        take = (static_cast<uint32_t>(stamp.date) << 16 | stamp.time) >
               (static_cast<uint32_t>(existing->central.date) << 16 | existing->central.time);
      }
    }
    if (!take) return false;
    *existing = std::move(*item);
    changed_ = true;
    return true;
  }
  // A name whose listed entry is Drop also ends up here: the new item is appended and the index
  // entry is overwritten to point at it.
  item->EntryAction = TEntryAction::Add;
  TZipItem* added = item.get();
  items_.push_back(std::move(item));
  index_[IndexKey(added->StoredName)] = added;
  changed_ = true;
  return true;
}

void TZipArchive::ReopenForWriting() {
  // The current handle is closed before the same name is opened again.
  file_.reset();
  Env* env = Env::Current();
  std::string reason;
  auto opened = env->OpenFile(file_name_, OpenMode::kReadWrite, &reason);
  if (!opened)
    throw EFOpenError("Cannot open file \"" + env->FullPath(file_name_) + "\". " + reason);
  file_ = std::make_unique<FileStream>(std::move(opened));
  // A write may have put a new file under the name.
  identity_ = file_->file().Identity();
}

void TZipArchive::CreateFileForWriting() {
  file_.reset();
  Env* env = Env::Current();
  std::string reason;
  auto created = env->OpenFile(file_name_, OpenMode::kCreate, &reason);
  if (!created)
    throw EFCreateError("Cannot create file \"" + env->FullPath(file_name_) + "\". " + reason);
  file_ = std::make_unique<FileStream>(std::move(created));
}

void TZipArchive::CommitWrite() {
  // Dropped items are destroyed here, so the index is rebuilt afterwards to drop the pointers to
  // them.
  items_.erase(
      std::remove_if(items_.begin(), items_.end(),
                     [](const auto& item) { return item->EntryAction == TEntryAction::Drop; }),
      items_.end());
  for (auto& item : items_) item->EntryAction = TEntryAction::Keep;
  RebuildIndex();
  changed_ = false;
}

}  // namespace orv
