#include "zip/archive_writer.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "crc32/crc32.h"
#include "deflate/deflate.h"
#include "deflate/deflate_pieces.h"
#include "platform/path.h"
#include "zip/aes_entry_stream.h"
#include "zip/dos_time.h"
#include "zip/growing_file.h"
#include "zip/virtual_memory_stream.h"
#include "zip/zip_errors.h"

namespace orv {
namespace {

// Large sequential pieces for every copy between files and buffers, the stored form
// of an entry included.
constexpr size_t kCopyChunk = 1 << 20;

// The system's reason, when the stream has one, follows the message: a full disk and a
// failing device call for different remedies.
[[noreturn]] void ThrowWriteError(Stream& stream) {
  const std::string reason = stream.LastError();
  throw EWriteError(reason.empty() ? "Stream write error" : "Stream write error: " + reason);
}
[[noreturn]] void ThrowReadError() {
  throw EReadError("Stream read error");
}

void WriteAll(Stream& to, const void* data, size_t count) {
  if (to.Write(data, count) != count) ThrowWriteError(to);
}

void SeekTo(Stream& stream, int64_t position) {
  if (stream.Seek(position) != position) ThrowReadError();
}

// Copies count bytes from the position of from to the position of to.
void CopyBytes(Stream& from, Stream& to, uint64_t count, std::vector<char>& buffer) {
  while (count > 0) {
    size_t piece = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
    if (from.Read(buffer.data(), piece) != piece) ThrowReadError();
    WriteAll(to, buffer.data(), piece);
    count -= piece;
  }
}

std::unique_ptr<TVirtualMemoryStream> NewBuffer(const TZipSettings& settings) {
  auto buffer = std::make_unique<TVirtualMemoryStream>();
  buffer->SetSwapFolder(settings.TempDirectory);
  return buffer;
}

// Copies the rest of source into target in pieces of kCopyChunk bytes; returns the
// CRC-32 of the bytes copied and their number in *copied.
uint32_t Store(Stream& source, Stream& target, uint64_t* copied) {
  std::vector<char> buffer(kCopyChunk);
  uint32_t crc = 0;
  *copied = 0;
  for (;;) {
    size_t n = source.Read(buffer.data(), buffer.size());
    if (n == 0) break;
    crc = Crc32Update(crc, buffer.data(), n);
    WriteAll(target, buffer.data(), n);
    *copied += n;
  }
  return crc;
}

// Compresses an Add entry from its source into out, from out's position on: sets its
// method, flags, attributes, time, CRC-32 and sizes. Afterwards out ends with the
// entry's data (nothing for an entry without data) and its position is there. With a
// password, the data is encrypted on its way into out, each form with a salt of its
// own, and the entry is marked as the AES extension marks it.
void CompressEntry(TZipItem& item, const TZipSettings& settings,
                   const std::string& archive_identity, TVirtualMemoryStream& out) {
  const int64_t data_start = out.Position();
  // Every form starts again from where the data begins.
  auto restart = [&] {
    out.SetSize(data_start);
    SeekTo(out, data_start);
  };
  Env* env = Env::Current();
  FileInfo info;
  std::unique_ptr<FileStream> source;
  {
    // Read below the folder the search began in, one folder at a time: no path length
    // limit applies and no link swapped in since the search is followed.
    std::string reason;
    auto folder = env->OpenFolder(item.SourceFolder, &reason);
    if (!folder || !env->GetFileInfoAt(*folder, item.SourceRelative, &info, &reason))
      throw ESourceFileNotFound("File not found: " + reason);
    if (info.kind != FileKind::kFolder) {
      auto file = env->OpenFileAt(*folder, item.SourceRelative, &reason);
      if (!file) throw EFOpenError("Cannot open file \"" + item.SourcePath + "\". " + reason);
      // The archive being written can never be one of its own sources.
      if (file->Identity() == archive_identity)
        throw EFOpenError("Cannot open file \"" + item.SourcePath + "\". It is the archive itself");
      source = std::make_unique<FileStream>(std::move(file));
    }
  }
  TZipDirectoryFileHeader& central = item.central;
  central.external_attributes = info.attributes;
  DosDateTime stamp = DosDateTimeOfFileTime(info.modified);
  central.time = stamp.time;
  central.date = stamp.date;
  central.flags &= kFlagUtf8Name;
  central.internal_attributes = 0;
  central.crc32 = 0;
  central.compressed_size = 0;
  central.uncompressed_size = 0;
  central.method = kMethodStored;
  central.extra.Remove(kAesExtraId);
  // A file still being written is read as it grows; its size is known only at its end.
  TGrowingFile* growing = settings.GrowingFile.get();
  if (growing && (!source || growing->Path() != item.SourcePath)) growing = nullptr;
  if (!source || (!growing && source->Size() == 0)) return;
  std::unique_ptr<Stream> waiting;
  Stream* input = source.get();
  if (growing) {
    waiting = growing->Reader(*source);
    input = waiting.get();
  }

  // Where a form's compressed bytes go: into out, or encrypted on their way there.
  const bool encrypt = !settings.Password.empty();
  std::optional<TAesEntryStream> sealed;
  auto begin_form = [&]() -> Stream& {
    restart();
    if (!encrypt) return out;
    sealed.emplace(settings.Password, out);
    return *sealed;
  };
  auto end_form = [&] {
    if (sealed) sealed->Finish();
    sealed.reset();
  };
  // The sizes are those of the bytes actually read, so that a file that grows or
  // shrinks while it is read still gives an entry whose size and CRC-32 agree.
  auto store = [&](uint16_t extra_flags) {
    Stream& to = begin_form();
    uint64_t copied = 0;
    central.crc32 = Store(*input, to, &copied);
    end_form();
    central.uncompressed_size = copied;
    central.method = kMethodStored;
    central.flags |= extra_flags;
  };
  auto deflate = [&] {
    Stream& to = begin_form();
    central.crc32 =
        DeflateInPieces(*input, to, settings.DeflationOption, settings.CompressionThreads);
    end_form();
    central.uncompressed_size = static_cast<uint64_t>(input->Position());
    central.method = kMethodDeflated;
    central.flags |= DeflationFlagBits(settings.DeflationOption);
  };
  // What encryption adds is the same for either form.
  const int64_t added = encrypt ? int64_t(kZipAesOverhead) : 0;
  auto compress = [&] {
    switch (settings.CompressionMethodToUse) {
      case smStored:
        store(0);
        break;
      case smDeflated:
        deflate();
        break;
      case smBestMethod:
        deflate();
        if (StoreInsteadOfDeflated(central.uncompressed_size,
                                   static_cast<uint64_t>(out.Size() - data_start - added))) {
          SeekTo(*input, 0);
          // The stored form keeps the deflation option's flag bits.
          uint16_t option_bits = central.flags & ~kFlagUtf8Name;
          central.flags &= kFlagUtf8Name;
          store(option_bits);
        }
        break;
    }
  };
  const uint16_t first_flags = central.flags;
  compress();
  if (growing && !growing->FileMatches(int64_t(central.uncompressed_size), central.crc32)) {
    // The file was changed behind the reader; its producer has ended, so the file as
    // it is now is compressed again.
    input = source.get();
    SeekTo(*input, 0);
    central.flags = first_flags;
    compress();
  }
  if (growing) {
    // The entry carries the time and attributes the producer left on the finished file,
    // as an entry of a file compressed after its producer ended would.
    FileInfo finished;
    if (env->GetFileInfo(growing->Path(), &finished)) {
      central.external_attributes = finished.attributes;
      DosDateTime last = DosDateTimeOfFileTime(finished.modified);
      central.time = last.time;
      central.date = last.date;
    }
  }
  if (central.uncompressed_size == 0) {
    central.flags = first_flags;
    central.crc32 = 0;
    central.method = kMethodStored;
    restart();
    return;
  }
  central.compressed_size = static_cast<uint64_t>(out.Size() - data_start);
  if (encrypt) {
    central.extra.Put(kAesExtraId, AesExtraData(central.method, central.uncompressed_size));
    central.method = kMethodAes;
    central.flags |= kFlagEncrypted;
    if (central.uncompressed_size < kAesSmallEntry) central.crc32 = 0;
  }
  SeekTo(out, out.Size());
}

// Moves count bytes within buffer from one position to another, in pieces taken from
// the end first when they move up, so that none is overwritten before it is read.
void MoveBytes(TVirtualMemoryStream& buffer, int64_t from, int64_t to, int64_t count) {
  std::vector<char> piece(kCopyChunk);
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min<int64_t>(count - done, int64_t(piece.size()));
    const int64_t offset = to > from ? count - done - n : done;
    SeekTo(buffer, from + offset);
    if (buffer.Read(piece.data(), size_t(n)) != size_t(n)) ThrowReadError();
    SeekTo(buffer, to + offset);
    WriteAll(buffer, piece.data(), size_t(n));
    done += n;
  }
}

// Where the archive's bytes go: the staging buffer, or the files on removable media.
class ArchiveTarget {
 public:
  virtual ~ArchiveTarget() = default;
  // Writes a header or record, which must lie whole on one medium. make gives its
  // bytes for the current Position() and Disk(); it is asked again when the record
  // has to move to a new medium.
  virtual void WriteRecord(const std::function<std::string()>& make) = 0;
  // Writes count bytes of file data from the position of from.
  virtual void WriteData(Stream& from, uint64_t count) = 0;
  // The offset on the current medium and the medium's number, counted from 0.
  virtual uint64_t Position() = 0;
  virtual uint32_t Disk() = 0;
  // Compresses a new entry, writes its local header and data and gives its central
  // information. When its source cannot be read or compressed: gives nothing, sets
  // *failure to why and leaves the target as it was. Errors of the target itself leave.
  // Unless a target does better, the entry is compressed into a buffer of its own,
  // which then goes after its local header.
  virtual std::optional<TZipDirectoryFileHeader> WriteNewEntry(TZipItem& item,
                                                               const TZipSettings& settings,
                                                               const std::string& identity,
                                                               std::string* failure);
};

class BufferTarget : public ArchiveTarget {
 public:
  explicit BufferTarget(TVirtualMemoryStream& buffer) : buffer_(buffer), copy_(kCopyChunk) {}
  void WriteRecord(const std::function<std::string()>& make) override {
    std::string bytes = make();
    WriteAll(buffer_, bytes.data(), bytes.size());
  }
  void WriteData(Stream& from, uint64_t count) override { CopyBytes(from, buffer_, count, copy_); }
  uint64_t Position() override { return static_cast<uint64_t>(buffer_.Position()); }
  uint32_t Disk() override { return 0; }
  std::optional<TZipDirectoryFileHeader> WriteNewEntry(TZipItem& item, const TZipSettings& settings,
                                                       const std::string& identity,
                                                       std::string* failure) override;

 private:
  TVirtualMemoryStream& buffer_;
  std::vector<char> copy_;
};

// Writes straight into the archive file on a removable medium. When the medium fills
// up, the operator is asked for a blank one and the archive goes on in a new file of
// the same name there; a header never straddles two media.
class RemovableTarget : public ArchiveTarget {
 public:
  explicit RemovableTarget(TZipArchive& archive)
      : archive_(archive),
        folder_(FolderPartOf(Env::Current()->FullPath(archive.FileName()))),
        copy_(kCopyChunk) {}

  void WriteRecord(const std::function<std::string()>& make) override {
    for (bool blank = false;; blank = true) {
      std::string bytes = make();
      FileStream& file = *archive_.File();
      int64_t start = file.Position();
      if (file.Write(bytes.data(), bytes.size()) == bytes.size()) return;
      // Take the partial record back off this medium and put it whole on the next.
      if (!file.file().Truncate(start) || file.Seek(start) != start) ThrowWriteError(file);
      if (blank) ThrowWriteError(file);  // it does not fit even on a blank medium
      NextMedium();
    }
  }

  void WriteData(Stream& from, uint64_t count) override {
    bool blank = false;
    while (count > 0) {
      size_t piece = static_cast<size_t>(std::min<uint64_t>(count, copy_.size()));
      if (from.Read(copy_.data(), piece) != piece) ThrowReadError();
      size_t written = archive_.File()->Write(copy_.data(), piece);
      count -= written;
      if (written == piece) {
        blank = false;
        continue;
      }
      if (blank && written == 0) ThrowWriteError(*archive_.File());
      SeekTo(from, from.Position() - static_cast<int64_t>(piece - written));
      NextMedium();
      blank = true;
    }
  }

  uint64_t Position() override { return static_cast<uint64_t>(archive_.File()->Position()); }
  uint32_t Disk() override { return disk_; }

 private:
  void NextMedium() {
    archive_.CloseFile();
    Env* env = Env::Current();
    int64_t free_bytes = 0;
    // A drive without a medium gives no free space: ask again.
    do {
      if (!env->AskForMedium(kMediumPromptCaption, kMediumPromptText)) throw EUserAbort();
    } while (!env->FreeBytes(folder_, &free_bytes));
    ++disk_;
    archive_.CreateFileForWriting();
  }

  TZipArchive& archive_;
  std::string folder_;
  uint32_t disk_ = 0;
  std::vector<char> copy_;
};

// Puts the offset and medium of the local header into an entry's central information
// and gives the local header's bytes: make for ArchiveTarget::WriteRecord.
std::function<std::string()> LocalHeaderMaker(ArchiveTarget& target,
                                              TZipDirectoryFileHeader& header,
                                              const TExtraField& old_local_extra, bool new_entry) {
  return [&target, &header, &old_local_extra, new_entry] {
    header.local_header_offset = target.Position();
    header.disk_number_start = target.Disk();
    header.ApplyZip64AndVersion();
    if (new_entry) {
      uint16_t host = header.version_made_by & 0xFF00;
      header.version_made_by =
          static_cast<uint16_t>(host | std::max<uint16_t>(20, header.version_needed));
    }
    return TZipLocalFileHeader::Serialize(header, old_local_extra);
  };
}

std::optional<TZipDirectoryFileHeader> ArchiveTarget::WriteNewEntry(TZipItem& item,
                                                                    const TZipSettings& settings,
                                                                    const std::string& identity,
                                                                    std::string* failure) {
  std::unique_ptr<TVirtualMemoryStream> data;
  try {
    data = NewBuffer(settings);
    CompressEntry(item, settings, identity, *data);
  } catch (const EUserAbort&) {
    throw;
  } catch (const std::exception& error) {
    // What the entry wrote went only into its own buffer.
    *failure = error.what();
    return std::nullopt;
  }
  TZipDirectoryFileHeader header = item.central;
  TExtraField no_local_extra;
  WriteRecord(LocalHeaderMaker(*this, header, no_local_extra, true));
  SeekTo(*data, 0);
  WriteData(*data, static_cast<uint64_t>(data->Size()));
  return header;
}

// The entry is compressed straight into the image after room for its local header, so
// that its data is not copied once more. The room is that of a header without the
// Zip64 sizes; an entry that needs them (4 GiB and more) has its data moved up to fit.
std::optional<TZipDirectoryFileHeader> BufferTarget::WriteNewEntry(TZipItem& item,
                                                                   const TZipSettings& settings,
                                                                   const std::string& identity,
                                                                   std::string* failure) {
  const int64_t start = buffer_.Position();
  TExtraField no_local_extra;
  TZipDirectoryFileHeader before = item.central;
  before.compressed_size = before.uncompressed_size = 0;
  // An entry that will be encrypted has room for its AES subfield too.
  if (!settings.Password.empty())
    before.extra.Put(kAesExtraId, AesExtraData(kMethodDeflated, kAesSmallEntry));
  const int64_t room = int64_t(LocalHeaderMaker(*this, before, no_local_extra, true)().size());
  try {
    SeekTo(buffer_, start + room);
    CompressEntry(item, settings, identity, buffer_);
  } catch (const EUserAbort&) {
    throw;
  } catch (const std::exception& error) {
    // Whatever failed, the image still holds everything before the entry.
    buffer_.SetSize(start);
    SeekTo(buffer_, start);
    *failure = error.what();
    return std::nullopt;
  }
  TZipDirectoryFileHeader header = item.central;
  SeekTo(buffer_, start);
  const std::string local = LocalHeaderMaker(*this, header, no_local_extra, true)();
  const int64_t length = int64_t(header.compressed_size);
  if (int64_t(local.size()) != room) {
    MoveBytes(buffer_, start + room, start + int64_t(local.size()), length);
    buffer_.SetSize(start + int64_t(local.size()) + length);
  }
  SeekTo(buffer_, start);
  WriteAll(buffer_, local.data(), local.size());
  SeekTo(buffer_, start + int64_t(local.size()) + length);
  return header;
}

// Copies a carried-over entry (local header rebuilt with its old local extra field,
// data byte for byte and, where its flags ask, a data descriptor) into the target. The
// descriptor follows whenever the flags announce one, whatever the method: a reader
// that finds the flag looks for it after the data, and without it takes the entry to
// overlap the next.
void CopyKeptEntry(TZipArchive& archive, TZipDirectoryFileHeader& header, ArchiveTarget& target) {
  FileStream& file = *archive.File();
  int64_t old_offset = static_cast<int64_t>(header.local_header_offset);
  char fixed[kLocalHeaderSize];
  uint16_t name_length = 0, extra_length = 0;
  if (file.Seek(old_offset) != old_offset || file.Read(fixed, sizeof(fixed)) != sizeof(fixed) ||
      !TZipLocalFileHeader::ParseLengths(fixed, &name_length, &extra_length))
    throw EZipInvalid();
  std::string name_and_extra(name_length + extra_length, '\0');
  if (file.Read(name_and_extra.data(), name_and_extra.size()) != name_and_extra.size())
    throw EZipInvalid();
  TExtraField old_extra(name_and_extra.substr(name_length));

  target.WriteRecord(LocalHeaderMaker(target, header, old_extra, false));
  target.WriteData(file, header.compressed_size);
  if (header.flags & kFlagDataDescriptor) {
    std::string descriptor = TZipDataDescriptor::Serialize(header.crc32, header.compressed_size,
                                                           header.uncompressed_size);
    target.WriteRecord([&] { return descriptor; });
  }
}

// Lays the entries, the central directory and the end records into target. Returns
// the central information written for each entry (none for a dropped one).
std::vector<std::optional<TZipDirectoryFileHeader>> BuildImage(
    TZipArchive& archive, ArchiveTarget& target, const ItemFailureHandler& on_item_failure) {
  const auto& items = archive.Items();
  std::vector<std::optional<TZipDirectoryFileHeader>> written(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    TZipItem& item = *items[i];
    if (item.EntryAction == TEntryAction::Drop) continue;
    if (item.EntryAction == TEntryAction::Keep) {
      TZipDirectoryFileHeader header = item.central;
      CopyKeptEntry(archive, header, target);
      written[i] = std::move(header);
      continue;
    }
    std::string failure;
    written[i] = target.WriteNewEntry(item, archive.settings, archive.Identity(), &failure);
    if (!written[i]) {
      // The entry is left out; nothing of it stays in the target.
      item.EntryAction = TEntryAction::Drop;
      if (on_item_failure) on_item_failure(item, failure);
    }
  }

  TZipDirectoryFileFooter footer;
  footer.directory_offset = target.Position();
  footer.directory_disk = target.Disk();
  uint32_t last_header_disk = target.Disk();
  for (const auto& header : written) {
    if (!header) continue;
    std::string bytes = header->Serialize();
    target.WriteRecord([&] { return bytes; });
    uint32_t disk = target.Disk();
    if (footer.entries == 0) {
      footer.directory_disk = disk;
      footer.directory_offset = target.Position() - bytes.size();
    }
    footer.entries_on_this_disk = disk == last_header_disk ? footer.entries_on_this_disk + 1 : 1;
    last_header_disk = disk;
    footer.directory_size += bytes.size();
    ++footer.entries;
  }
  target.WriteRecord([&] {
    footer.this_disk = target.Disk();
    if (footer.this_disk != last_header_disk) footer.entries_on_this_disk = 0;
    return footer.Serialize(target.Position());
  });
  return written;
}

// A new archive, whose file is still empty, becomes its image's swap file where the two
// share a volume: the image is then not copied once more. The archive keeps the
// permissions its file was made with and is open again afterwards.
bool PublishNewArchive(TZipArchive& archive, TVirtualMemoryStream& image) {
  if (archive.File()->Size() != 0) return false;
  Env* env = Env::Current();
  FileInfo made;
  if (!env->GetFileInfo(archive.FileName(), &made) || made.is_symlink) return false;
  if (!env->GivePermissionsOf(made, image.SwapFileName())) return false;
  const std::string identity = image.SwapFileIdentity();
  if (!image.PublishAs(archive.FileName())) return false;
  archive.ReopenForWriting();
  // In a folder others can write to, a file of theirs could have taken the new name's
  // place on the way: it is no archive of ours.
  if (archive.Identity() != identity) {
    throw EWriteError("Stream write error: " + env->FullPath(archive.FileName()) +
                      " was replaced while it was written");
  }
  return true;
}

// Reopens the archive file by its name, empties it and copies the image into it.
void CopyImageIntoArchive(TZipArchive& archive, TVirtualMemoryStream& image) {
  archive.ReopenForWriting();
  FileStream& file = *archive.File();
  if (!file.file().Truncate(0) || file.Seek(0) != 0) ThrowWriteError(file);
  SeekTo(image, 0);
  std::vector<char> buffer(kCopyChunk);
  CopyBytes(image, file, static_cast<uint64_t>(image.Size()), buffer);
}

}  // namespace

bool StoreInsteadOfDeflated(uint64_t source_size, uint64_t deflated_size) {
  return source_size < deflated_size;
}

void WriteArchive(TZipArchive& archive, const ItemFailureHandler& on_item_failure) {
  if (archive.Items().empty() || !archive.Changed()) return;
  if (archive.Spanned()) throw EZipSpanOverwrite();
  Env* env = Env::Current();
  if (!archive.File()) archive.ReopenForWriting();

  std::vector<std::optional<TZipDirectoryFileHeader>> written;
  bool removable = archive.File()->Size() == 0 &&
                   env->IsRemovableDrive(FolderPartOf(env->FullPath(archive.FileName())));
  if (removable) {
    FileStream& file = *archive.File();
    std::string marker;
    PutLittle32(marker, kSpanningSignature);
    if (file.Seek(0) != 0) ThrowWriteError(file);
    RemovableTarget target(archive);
    target.WriteRecord([&] { return marker; });
    written = BuildImage(archive, target, on_item_failure);
    if (target.Disk() == 0) {
      // The whole archive fitted on one medium: it is an ordinary archive.
      std::string single;
      PutLittle32(single, kSingleMediumSignature);
      if (archive.File()->Seek(0) != 0) ThrowWriteError(*archive.File());
      WriteAll(*archive.File(), single.data(), single.size());
    } else {
      archive.MarkSpanned();
    }
  } else {
    auto image = NewBuffer(archive.settings);
    BufferTarget target(*image);
    written = BuildImage(archive, target, on_item_failure);
    if (!PublishNewArchive(archive, *image)) CopyImageIntoArchive(archive, *image);
  }

  const auto& items = archive.Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (written[i]) items[i]->central = std::move(*written[i]);
  archive.CommitWrite();
}

}  // namespace orv
