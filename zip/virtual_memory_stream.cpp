#include "zip/virtual_memory_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/compiler.h"
#include "platform/path.h"
#include "zip/zip_errors.h"

namespace orv {

struct TVirtualMemoryStream::Page {
  int64_t offset = 0;
  bool dirty = false;
  Page* older = nullptr;  // neighbours in the recency order
  Page* newer = nullptr;
  uint8_t data[kPageSize];
};

namespace {

constexpr int64_t kPageMask = TVirtualMemoryStream::kPageSize - 1;
constexpr size_t kPageBytes = static_cast<size_t>(TVirtualMemoryStream::kPageSize);
// The use counter starts again before it would pass the largest signed 32-bit value.
constexpr uint32_t kLastUseStamp = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());

}  // namespace

TVirtualMemoryStream::TVirtualMemoryStream() {
  Page* first = new Page;
  std::memset(first->data, 0, kPageBytes);
  pages_.push_back({0, first});
  LinkMostRecent(first);
  Stamp(first);
  current_ = first;
}

TVirtualMemoryStream::~TVirtualMemoryStream() {
  DeleteSwapFile();
  for (const Slot& slot : pages_) delete slot.page;
}

void TVirtualMemoryStream::SetPageLimit(int64_t bytes) {
  int64_t pages = bytes <= 0 ? 1 : (bytes + kPageSize - 1) / kPageSize;
  page_limit_ = static_cast<size_t>(std::min<int64_t>(pages, kMaxPages));
  while (pages_.size() > page_limit_) delete EvictOne();
}

size_t TVirtualMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  if (count > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - position_)) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  size_t left = count;
  while (left > 0) {
    int64_t page_offset = position_ & ~kPageMask;
    size_t within = static_cast<size_t>(position_ - page_offset);
    size_t n = std::min(left, kPageBytes - within);
    Page* page = PageAt(page_offset);
    std::memcpy(page->data + within, in, n);
    page->dirty = true;
    in += n;
    left -= n;
    position_ += static_cast<int64_t>(n);
    if (position_ > size_) size_ = position_;
  }
  return count;
}

size_t TVirtualMemoryStream::Read(void* buffer, size_t count) {
  if (position_ >= size_ || count == 0) return 0;
  size_t total = static_cast<size_t>(std::min<uint64_t>(count, size_ - position_));
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t left = total;
  while (left > 0) {
    int64_t page_offset = position_ & ~kPageMask;
    size_t within = static_cast<size_t>(position_ - page_offset);
    size_t n = std::min(left, kPageBytes - within);
    const Page* page = PageAt(page_offset);
    std::memcpy(out, page->data + within, n);
    out += n;
    left -= n;
    position_ += static_cast<int64_t>(n);
  }
  return total;
}

int64_t TVirtualMemoryStream::Seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = position_;
      break;
    case 2:
      base = size_;
      break;
    default:
      throw EVMSInvalidOrigin("VMS: invalid origin " + std::to_string(origin) +
                              ", should be 0, 1, 2");
  }
  int64_t target;
  if (AddOverflows(base, offset, &target) || target < 0) return position_;
  position_ = target;
  return position_;
}

void TVirtualMemoryStream::SetSize(int64_t size) {
  if (size < 0) return;
  if (size >= size_) {
    size_ = size;
    return;
  }
  // Pages wholly beyond the new size leave memory first, and the swap file is cut
  // before the page at the new end is fetched: that needs no room in the swap file,
  // so a stream whose swap volume filled up can still be cut back. The first page of
  // the list always stays, emptied.
  while (pages_.size() > 1 && pages_.back().offset >= size) {
    Page* page = pages_.back().page;
    Unlink(page);
    if (current_ == page) current_ = nullptr;
    pages_.pop_back();
    delete page;
  }
  if (pages_.front().offset >= size) {
    std::memset(pages_.front().page->data, 0, kPageBytes);
    pages_.front().page->dirty = false;
  }
  // The swap file is cut too: a page evicted later beyond the cut must not make the
  // stale pages between reappear.
  int64_t covered = (size + kPageMask) & ~kPageMask;
  if (swap_ && covered < swap_covered_) {
    if (!swap_->Truncate(covered)) {
      throw EVMSSeekFail("VMS: Failed to seek in swap file " + swap_name_);
    }
    swap_covered_ = covered;
    run_length_ = 0;
  }
  // The bytes of the last page beyond the new size become zeros, so that a later
  // growth reads as zeros there rather than as what was cut off.
  if ((size & kPageMask) != 0) {
    Page* boundary = PageAt(size & ~kPageMask);
    std::memset(boundary->data + (size & kPageMask), 0, kPageBytes - (size & kPageMask));
    boundary->dirty = true;
  }
  size_ = size;
  position_ = std::min(position_, size);
}

bool TVirtualMemoryStream::PublishAs(const std::string& path) {
  if (!swap_) return false;
  try {
    for (const Slot& slot : pages_) {
      if (slot.page->dirty) WriteRunToSwap(slot.page);
    }
  } catch (const EZipArchiveError&) {
    // The pages stay in memory, dirty: the stream is as it was and can be copied.
    return false;
  }
  // The new name comes first beside path, a hidden form of the swap file's own
  // unpredictable name (which may lie in the same folder), and then replaces path in
  // one step.
  Env* env = Env::Current();
  const std::string own = FileNameOf(swap_name_);
  const std::string beside = JoinPath(FolderPartOf(env->FullPath(path)),
                                      kPublishedPrefix + own.substr(sizeof kSwapFilePrefix - 1));
  if (!swap_->LinkAs(beside)) return false;
  // The swap file's last page may reach beyond the stream's end.
  if (swap_->Truncate(size_) && env->RenameFile(beside, path)) return true;
  env->RemoveFile(beside);
  // Whole pages again, as reading them back for a copy expects.
  if (!swap_->Truncate(swap_covered_)) {
    throw EVMSSeekFail("VMS: Failed to seek in swap file " + swap_name_);
  }
  run_length_ = 0;
  return false;
}

std::vector<int64_t> TVirtualMemoryStream::PagesInMemory() const {
  std::vector<int64_t> offsets;
  offsets.reserve(pages_.size());
  for (const Slot& slot : pages_) offsets.push_back(slot.offset);
  return offsets;
}

TVirtualMemoryStream::Page* TVirtualMemoryStream::PageAt(int64_t offset) {
  if (current_ && current_->offset == offset) return current_;
  if (Page* found = FindInList(offset)) {
    Stamp(found);
    current_ = found;
    return found;
  }
  Page* page = pages_.size() < page_limit_ ? new Page : EvictOne();
  page->offset = offset;
  page->dirty = false;
  if (swap_ && swap_covered_ > offset) {
    try {
      ReadPageFromSwap(page);
    } catch (...) {
      delete page;
      throw;
    }
  } else {
    std::memset(page->data, 0, kPageBytes);
  }
  InsertSorted(page);
  LinkMostRecent(page);
  Stamp(page);
  current_ = page;
  return page;
}

std::deque<TVirtualMemoryStream::Slot>::iterator TVirtualMemoryStream::SlotAt(int64_t offset) {
  return std::lower_bound(pages_.begin(), pages_.end(), offset,
                          [](const Slot& slot, int64_t o) { return slot.offset < o; });
}

TVirtualMemoryStream::Page* TVirtualMemoryStream::FindInList(int64_t offset) {
  if (pages_.size() < 4) {
    for (const Slot& slot : pages_) {
      if (slot.offset == offset) return slot.page;
    }
    return nullptr;
  }
  auto it = SlotAt(offset);
  return (it != pages_.end() && it->offset == offset) ? it->page : nullptr;
}

void TVirtualMemoryStream::Stamp(Page* page) {
  if (use_counter_ == kLastUseStamp) {
    // Every stamp drops to 0 and ties go to the first page in offset order: the
    // recency order becomes the offset order, with this page as the newest.
    use_counter_ = 0;
    oldest_ = newest_ = nullptr;
    for (const Slot& slot : pages_) {
      if (slot.page != page) LinkMostRecent(slot.page);
    }
    LinkMostRecent(page);
  }
  ++use_counter_;
  if (page != newest_) {
    Unlink(page);
    LinkMostRecent(page);
  }
}

TVirtualMemoryStream::Page* TVirtualMemoryStream::EvictOne() {
  Page* victim = oldest_;
  if (victim->dirty) WriteRunToSwap(victim);
  Unlink(victim);
  if (current_ == victim) current_ = nullptr;
  pages_.erase(SlotAt(victim->offset));
  return victim;
}

void TVirtualMemoryStream::InsertSorted(Page* page) {
  // Streams are mostly written and read front to back: the new page usually goes last.
  Slot slot{page->offset, page};
  if (pages_.empty() || pages_.back().offset < slot.offset) {
    pages_.push_back(slot);
  } else {
    pages_.insert(SlotAt(slot.offset), slot);
  }
}

void TVirtualMemoryStream::LinkMostRecent(Page* page) {
  page->older = newest_;
  page->newer = nullptr;
  if (newest_) newest_->newer = page;
  newest_ = page;
  if (!oldest_) oldest_ = page;
}

void TVirtualMemoryStream::Unlink(Page* page) {
  (page->older ? page->older->newer : oldest_) = page->newer;
  (page->newer ? page->newer->older : newest_) = page->older;
  page->older = page->newer = nullptr;
}

void TVirtualMemoryStream::OpenSwapFile() {
  Env* env = Env::Current();
  std::string folder = !swap_folder_.empty() && env->DirectoryExists(swap_folder_)
                           ? swap_folder_
                           : env->TempFolder();
  std::string name;
  // The swap file is used through the descriptor it was created with: its name, in a
  // folder others may write to, is never opened again.
  swap_ = env->CreateTempFile(folder, kSwapFilePrefix, &name);
  if (!swap_) {
    throw EVMSErrorOpenSwap("VMS: Cannot open swap file " +
                            JoinPath(folder, std::string(kSwapFilePrefix) + "*.tmp"));
  }
  swap_name_ = name;
  swap_covered_ = 0;
  swap_position_ = -1;
}

void TVirtualMemoryStream::WriteRunToSwap(Page* first) {
  // A stream written front to back evicts its pages in offset order: the dirty pages
  // that follow the victim in both orders go out with it in one write and stay in
  // memory clean, so that their own eviction later costs no write.
  size_t count = 1;
  Page* last = first;
  while (count < kSwapRunPages && last->newer && last->newer->dirty &&
         last->newer->offset == last->offset + kPageSize) {
    last = last->newer;
    ++count;
  }
  if (!swap_) OpenSwapFile();
  // The pages read ahead share the buffer and may be the ones written now.
  run_length_ = 0;
  SeekSwap(first->offset);
  swap_position_ = -1;
  const uint8_t* bytes = first->data;
  if (count > 1) {
    if (!swap_run_) swap_run_ = std::make_unique<uint8_t[]>(kSwapRunPages * kPageBytes);
    uint8_t* out = swap_run_.get();
    for (Page* page = first;; page = page->newer) {
      std::memcpy(out, page->data, kPageBytes);
      out += kPageBytes;
      if (page == last) break;
    }
    bytes = swap_run_.get();
  }
  size_t length = count * kPageBytes;
  if (swap_->Write(bytes, length) != length) {
    throw EVMSWriteFail("VMS: Failed to write " + std::to_string(kPageSize) +
                        " bytes to swap file " + swap_name_);
  }
  for (Page* page = first;; page = page->newer) {
    page->dirty = false;
    if (page == last) break;
  }
  swap_position_ = first->offset + static_cast<int64_t>(length);
  swap_covered_ = std::max(swap_covered_, swap_position_);
}

void TVirtualMemoryStream::ReadPageFromSwap(Page* page) {
  // A stream read front to back misses its pages in offset order: the pages after this
  // one are read with it and kept for the misses that follow.
  if (page->offset < run_offset_ || page->offset >= run_offset_ + run_length_) {
    run_length_ = 0;
    if (!swap_run_) swap_run_ = std::make_unique<uint8_t[]>(kSwapRunPages * kPageBytes);
    size_t length = static_cast<size_t>(std::min<int64_t>(
        static_cast<int64_t>(kSwapRunPages * kPageBytes), swap_covered_ - page->offset));
    SeekSwap(page->offset);
    swap_position_ = -1;
    if (swap_->Read(swap_run_.get(), length) != length) {
      throw EVMSReadFail("VMS: Failed to read " + std::to_string(kPageSize) +
                         " bytes from swap file " + swap_name_);
    }
    swap_position_ = page->offset + static_cast<int64_t>(length);
    run_offset_ = page->offset;
    run_length_ = static_cast<int64_t>(length);
  }
  std::memcpy(page->data, swap_run_.get() + (page->offset - run_offset_), kPageBytes);
}

void TVirtualMemoryStream::SeekSwap(int64_t offset) {
  if (offset == swap_position_) return;
  if (!swap_->Seek(offset)) {
    throw EVMSSeekFail("VMS: Failed to seek in swap file " + swap_name_);
  }
  swap_position_ = offset;
}

void TVirtualMemoryStream::DeleteSwapFile() {
  swap_.reset();
  if (!swap_name_.empty()) Env::Current()->RemoveFile(swap_name_);
  swap_name_.clear();
}

}  // namespace orv
