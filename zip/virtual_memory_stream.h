// TVirtualMemoryStream: the zip writer's staging buffer. A seekable byte stream of any
// size whose contents live in 4096-byte pages; at most the page limit (8 MiB by
// default) of them stay in memory, the least recently used others go to one swap file
// "VMS*.tmp" in the swap folder (or the system's temporary folder when that folder
// does not exist). The swap file is created at the first eviction of a changed page
// and deleted when the buffer is destroyed, also after an error. Swap reads and writes
// take up to 16 neighbouring pages at once through one 64 KiB buffer beside the pages.
//
// Failures of the swap file raise the EVMS* errors of zip/zip_errors.h. A failed write
// or read leaves the bytes before the position it began at as they were: a stream cut
// back there (SetSize) goes on from them. Beyond that position the contents are
// unreliable.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "deflate/stream.h"
#include "platform/env.h"

namespace orv {

class TVirtualMemoryStream : public Stream {
 public:
  static constexpr int64_t kPageSize = 4096;
  // The swap file's name: this prefix, six unpredictable characters, ".tmp".
  static constexpr char kSwapFilePrefix[] = "VMS";
  // The name a swap file takes for a moment beside the path it is published as: this
  // prefix, the six characters of its own name, ".tmp".
  static constexpr char kPublishedPrefix[] = ".VMS";
  // The default page limit, which is also its upper bound.
  static constexpr size_t kMaxPages = 2048;

  // An empty buffer: size 0, position 0, one zero-filled page for offset 0 in memory.
  TVirtualMemoryStream();
  // Closes and deletes the swap file and frees every page.
  ~TVirtualMemoryStream() override;
  TVirtualMemoryStream(const TVirtualMemoryStream&) = delete;
  TVirtualMemoryStream& operator=(const TVirtualMemoryStream&) = delete;

  // Where the swap file will be created; it takes effect at the swap file's creation.
  void SetSwapFolder(std::string folder) { swap_folder_ = std::move(folder); }
  // Sets the page limit from a byte count, rounded up to whole pages, from 1 page to
  // kMaxPages. Lowering it evicts least recently used pages until they fit.
  void SetPageLimit(int64_t bytes);

  // Copies count bytes at the position, growing the size when the position passes it.
  size_t Write(const void* buffer, size_t count) override;
  // Copies at most up to the size from the position; beyond the size nothing.
  size_t Read(void* buffer, size_t count) override;
  // Moves to an absolute position; one beyond the size is allowed and a later write
  // there grows the size, the gap reading as zeros. A position before the start is
  // refused: the position stays where it was and is returned.
  int64_t Seek(int64_t position) override { return Seek(position, 0); }
  // Moves by offset from the start (origin 0), the position (1) or the end (2) and
  // returns the new position. Raises EVMSInvalidOrigin for any other origin.
  int64_t Seek(int64_t offset, int origin);
  int64_t Position() override { return position_; }
  int64_t Size() override { return size_; }
  // Shrinking forgets everything beyond the new size (a later growth reads as zeros
  // there) and pulls the position back to the size; growing only changes the size.
  void SetSize(int64_t size);

  // Makes the stream's contents the file at path, in place of what stands there, by
  // writing the pages still in memory into the swap file (which holds every page at
  // its own offset) and giving that file the name: no byte is copied again. The new
  // file is readable and writable by its owner alone. False, with nothing changed at
  // path, when there is no swap file, when a page cannot be written to it, when path
  // lies on another volume or when the system refuses; the stream can then be copied as
  // usual. After true the stream is only destroyed.
  bool PublishAs(const std::string& path);

  // The device and inode of the swap file; empty while there is none.
  std::string SwapFileIdentity() { return swap_ ? swap_->Identity() : std::string(); }

  // The swap file's full path; empty while there is none.
  const std::string& SwapFileName() const { return swap_name_; }
  // The stream offsets of the pages in memory, in ascending order.
  std::vector<int64_t> PagesInMemory() const;

 private:
  struct Page;

  // The page holding offset (a multiple of kPageSize), brought into memory.
  Page* PageAt(int64_t offset);
  Page* FindInList(int64_t offset);
  void Stamp(Page* page);
  // Moves the least recently used page out of memory, into the swap file when dirty,
  // and hands it to the caller.
  Page* EvictOne();
  void InsertSorted(Page* page);
  void LinkMostRecent(Page* page);
  void Unlink(Page* page);
  void OpenSwapFile();
  // Writes first, and the dirty pages right after it in offset and recency order, to
  // the swap file and marks them clean.
  void WriteRunToSwap(Page* first);
  void ReadPageFromSwap(Page* page);
  void SeekSwap(int64_t offset);
  void DeleteSwapFile();

  // The pages in memory, sorted by offset. The offset is kept beside the pointer so
  // that a search touches no page; a double-ended queue lets the oldest page of a
  // stream written front to back leave from the front at no cost.
  struct Slot {
    int64_t offset;
    Page* page;  // owned
  };
  std::deque<Slot>::iterator SlotAt(int64_t offset);

  std::deque<Slot> pages_;
  size_t page_limit_ = kMaxPages;
  Page* current_ = nullptr;  // the page touched last, tried first
  // Recency order of the pages in memory, least recently used first. It gives the page
  // with the lowest use stamp without searching for it.
  Page* oldest_ = nullptr;
  Page* newest_ = nullptr;
  uint32_t use_counter_ = 0;
  int64_t size_ = 0;
  int64_t position_ = 0;
  std::string swap_folder_;
  std::string swap_name_;
  std::unique_ptr<File> swap_;
  int64_t swap_covered_ = 0;  // the end of the swap file's highest page written
  // The most pages one swap write or read takes, and where their bytes are gathered.
  static constexpr size_t kSwapRunPages = 16;
  std::unique_ptr<uint8_t[]> swap_run_;
  // The swap file's bytes read ahead into swap_run_: run_length_ of them from the
  // stream offset run_offset_.
  int64_t run_offset_ = 0;
  int64_t run_length_ = 0;
  // Where the swap file's own position stands, -1 when unknown; a page that follows
  // the last one moved needs no seek.
  int64_t swap_position_ = -1;
};

}  // namespace orv
