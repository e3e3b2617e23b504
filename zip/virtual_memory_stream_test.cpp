/*
 * Tests for TVirtualMemoryStream, a byte stream that keeps up to a page limit of 4096-byte pages
 * in memory and evicts the least recently used ones to a swap file in its swap folder. Each test
 * writes through the shared fixtures (Pattern, WriteInChunks, ReadInChunks) and reads back through
 * the same stream after Seek. A fresh TempFolder per test lets FilesIn show when the swap file
 * appears and that it is gone once the stream is destroyed. The tests cover eviction order,
 * page-limit rounding, SetSize, seek origins, injected swap-file faults through TestEnv, and
 * PublishAs, plus one randomized run checked against a plain string.
 */
#include "zip/virtual_memory_stream.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/path.h"
#include "platform/test_env.h"
#include "zip/zip_errors.h"
#include "zip/zip_test_fixtures.h"

namespace orv {
namespace {

// The test expects the default limit to be 8 MiB, which is 2048 pages of 4096 bytes, so exactly 8
// MiB fits in memory and the swap folder stays empty.
TEST(VirtualMemoryStreamTest, UpToEightMiBStaysInMemory) {
  TempFolder swap;
  const std::string bytes = Pattern(8 * kMiB);
  TVirtualMemoryStream stream;
  stream.SetSwapFolder(swap.path());
  EXPECT_EQ(stream.Size(), 0);
  WriteInChunks(stream, bytes, 1000);
  EXPECT_EQ(stream.Size(), 8 * kMiB);
  EXPECT_EQ(stream.Position(), 8 * kMiB);
  ASSERT_EQ(stream.Seek(0), 0);
  EXPECT_EQ(ReadInChunks(stream, 65536), bytes);
  EXPECT_EQ(stream.SwapFileName(), "");
  EXPECT_TRUE(FilesIn(swap.path()).empty());

  // One byte more needs a page beyond the limit: the first swap file appears.
  ASSERT_EQ(stream.Write("x", 1), 1u);
  ASSERT_NE(stream.SwapFileName(), "");
  EXPECT_EQ(FilesIn(swap.path()).size(), 1u);
}

TEST(VirtualMemoryStreamTest, TwentyMiBGoThroughTheSwapFileAndComeBackUnchanged) {
  TempFolder swap;
  const std::string bytes = Pattern(20 * kMiB);
  std::string swap_name;
  {
    TVirtualMemoryStream stream;
    stream.SetSwapFolder(swap.path());
    // A chunk of 3 MiB + 17 bytes is not a multiple of the page size, so writes start and end in
    // the middle of pages.
    WriteInChunks(stream, bytes, 3 * kMiB + 17);
    swap_name = stream.SwapFileName();
    ASSERT_EQ(FilesIn(swap.path()), std::vector<std::string>{FileNameOf(swap_name)});
    EXPECT_EQ(FileNameOf(swap_name).rfind("VMS", 0), 0u) << swap_name;
    FileInfo info;
    ASSERT_TRUE(Env::Default()->GetFileInfo(swap_name, &info));
    // The swap file is expected to hold evicted pages at their own stream offsets: 20 MiB written
    // with an 8 MiB limit pushes out the first 12 MiB, so the file is exactly 12 MiB long.
    EXPECT_EQ(info.size, 12 * kMiB) << "the first 12 MiB were evicted";
    std::vector<int64_t> in_memory = stream.PagesInMemory();
    ASSERT_EQ(in_memory.size(), TVirtualMemoryStream::kMaxPages);
    // PagesInMemory is expected to list page offsets in ascending order, here from 12 MiB up to
    // the last page starting at 20 MiB − 4096.
    EXPECT_EQ(in_memory.front(), 12 * kMiB);
    EXPECT_EQ(in_memory.back(), 20 * kMiB - kPage);

    ASSERT_EQ(stream.Seek(0, 0), 0);
    EXPECT_EQ(ReadInChunks(stream, 1 * kMiB + 5), bytes);

    // Scattered reads across pages in memory and in the swap file.
    for (int64_t at : {int64_t{0}, int64_t{4095}, 5 * kMiB + 123, 13 * kMiB - 2, 20 * kMiB - 10}) {
      std::string got(10, '\0');
      ASSERT_EQ(stream.Seek(at), at);
      ASSERT_EQ(stream.Read(got.data(), got.size()), 10u);
      EXPECT_EQ(got, bytes.substr(static_cast<size_t>(at), 10)) << at;
    }
  }
  // Destroying the stream deletes its swap file.
  EXPECT_FALSE(Env::Default()->FileExists(swap_name));
  EXPECT_TRUE(FilesIn(swap.path()).empty());
}

// A read at or beyond the size returns 0 and leaves the position alone. A write there grows the
// size to the write's end, and the bytes in between read back as zeros.
TEST(VirtualMemoryStreamTest, SeekPastTheEndReadsNothingAndAWriteThereLeavesAZeroGap) {
  TVirtualMemoryStream stream;
  ASSERT_EQ(stream.Write("abc", 3), 3u);
  const int64_t far = 9 * kMiB + 5;  // the gap is larger than the memory of the buffer
  ASSERT_EQ(stream.Seek(far), far);
  char byte = 'x';
  EXPECT_EQ(stream.Read(&byte, 1), 0u);
  EXPECT_EQ(stream.Position(), far);
  EXPECT_EQ(stream.Size(), 3);
  ASSERT_EQ(stream.Write("end", 3), 3u);
  EXPECT_EQ(stream.Size(), far + 3);

  ASSERT_EQ(stream.Seek(0), 0);
  std::string all = ReadInChunks(stream, 1 * kMiB);
  ASSERT_EQ(static_cast<int64_t>(all.size()), far + 3);
  EXPECT_EQ(all.substr(0, 3), "abc");
  // No nonzero byte is found between offset 3 and far, so the whole gap reads as zeros.
  EXPECT_EQ(all.find_first_not_of('\0', 3), static_cast<size_t>(far));
  EXPECT_EQ(all.substr(static_cast<size_t>(far)), "end");
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end. Seek returns the
// new position. A refused target, such as 7 − 100 or 15 + INT64_MAX, leaves the position at 15 and
// returns it unchanged.
TEST(VirtualMemoryStreamTest, SeeksFromEachOriginAndRefusesOthers) {
  TVirtualMemoryStream stream;
  ASSERT_EQ(stream.Write("0123456789", 10), 10u);
  EXPECT_EQ(stream.Seek(4, 0), 4);
  EXPECT_EQ(stream.Seek(3, 1), 7);
  EXPECT_EQ(stream.Seek(-2, 1), 5);
  EXPECT_EQ(stream.Seek(-1, 2), 9);
  EXPECT_EQ(stream.Seek(5, 2), 15);
  EXPECT_EQ(stream.Seek(-100, 1), 15) << "a position before the start is refused";
  EXPECT_EQ(stream.Seek(INT64_MAX, 1), 15) << "an overflowing position is refused";
  // Any other origin throws EVMSInvalidOrigin with code 101. The test catches it as the
  // EZipArchiveError base, and the position is still 15 afterwards.
  for (int origin : {-1, 3}) {
    try {
      stream.Seek(0, origin);
      ADD_FAILURE() << "origin " << origin << " was accepted";
    } catch (const EZipArchiveError& e) {
      EXPECT_STREQ(e.TypeName(), "EVMSInvalidOrigin");
      EXPECT_EQ(e.Code(), 101);
      EXPECT_EQ(e.Message(),
                "VMS: invalid origin " + std::to_string(origin) + ", should be 0, 1, 2");
    }
  }
  EXPECT_EQ(stream.Position(), 15);
}

// The swap folder does not exist, so the swap file is expected in the temporary folder set on
// TestEnv. A two-page limit with five pages written forces that file to be created.
TEST(VirtualMemoryStreamTest, MissingSwapFolderFallsBackToTheTemporaryFolder) {
  TempFolder temp;
  TestEnv env;
  env.temp_folder = temp.path();
  std::string swap_name;
  {
    TVirtualMemoryStream stream;
    stream.SetSwapFolder(temp / "no-such-folder");
    stream.SetPageLimit(2 * kPage);
    WriteInChunks(stream, Pattern(5 * kPage), 5000);
    swap_name = stream.SwapFileName();
    EXPECT_EQ(FolderPartOf(swap_name), temp.path() + kPathSeparator);
    EXPECT_EQ(FilesIn(temp.path()).size(), 1u);
  }
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

// Trace: with a limit of three pages, pages 0, 1 and 2 are written, then the read makes page 0 the
// newest, so the order from oldest is 1, 2, 0. Writing page 3 evicts page 1, which leaves 0, 2 and
// 3 in memory.
TEST(VirtualMemoryStreamTest, EvictsTheLeastRecentlyUsedPage) {
  TempFolder swap;
  TVirtualMemoryStream stream;
  stream.SetSwapFolder(swap.path());
  stream.SetPageLimit(3 * kPage);
  const std::string bytes = Pattern(4 * kPage);
  WriteInChunks(stream, bytes.substr(0, 3 * kPage), kPage);  // pages 0, 1, 2
  char byte;
  ASSERT_EQ(stream.Seek(10), 10);
  ASSERT_EQ(stream.Read(&byte, 1), 1u);  // page 0 used again: page 1 is the oldest
  ASSERT_EQ(stream.Seek(3 * kPage), 3 * kPage);
  WriteInChunks(stream, bytes.substr(3 * kPage), kPage);
  EXPECT_EQ(stream.PagesInMemory(), (std::vector<int64_t>{0, 2 * kPage, 3 * kPage}));

  // Lowering the limit keeps the most recently used pages.
  stream.SetPageLimit(0);
  // A limit of 0 rounds up to one page, and the page kept is page 3, the most recently used.
  EXPECT_EQ(stream.PagesInMemory(), (std::vector<int64_t>{3 * kPage}));
  ASSERT_EQ(stream.Seek(0), 0);
  EXPECT_EQ(ReadInChunks(stream, 7000), bytes);
}

// An eviction writes the dirty pages after the victim along with it and keeps them in
// memory: one changed afterwards must go to the swap file again, and pages read back
// ahead must not hide a page written since.
TEST(VirtualMemoryStreamTest, PagesWrittenAheadOfTheirEvictionKeepLaterChanges) {
  // Trace: with 20 pages allowed, writing 21 evicts page 0, and pages 1 to 15 are written with it.
  // Pages 5 and 0 are then changed and must reach the swap file again. After the limit drops to
  // one page, reading page 0 brings pages 0 to 15 back. The later write to page 3 must win over
  // that read-ahead copy.
  TempFolder swap;
  TVirtualMemoryStream stream;
  stream.SetSwapFolder(swap.path());
  stream.SetPageLimit(20 * kPage);
  std::string bytes = Pattern(21 * kPage);
  WriteInChunks(stream, bytes, kPage);  // page 0 leaves, pages 1..15 went out with it
  const std::string changed = Pattern(kPage, 9);
  for (int64_t page : {int64_t{5}, int64_t{0}}) {
    ASSERT_EQ(stream.Seek(page * kPage), page * kPage);
    ASSERT_EQ(stream.Write(changed.data(), changed.size()), changed.size());
    bytes.replace(static_cast<size_t>(page * kPage), changed.size(), changed);
  }
  stream.SetPageLimit(kPage);  // everything leaves memory
  ASSERT_EQ(stream.Seek(0), 0);
  std::string page(kPage, '\0');
  ASSERT_EQ(stream.Read(page.data(), page.size()), page.size());  // reads pages 0..15
  ASSERT_EQ(stream.Seek(3 * kPage), 3 * kPage);
  ASSERT_EQ(stream.Write(changed.data(), changed.size()), changed.size());
  bytes.replace(static_cast<size_t>(3 * kPage), changed.size(), changed);
  ASSERT_EQ(stream.Seek(0), 0);
  EXPECT_TRUE(ReadInChunks(stream, 3000) == bytes);
}

// Each limit rounds up to whole pages, with at least 1 and at most 2048: −5 and 0 give 1, 4097
// gives 2, and 2^40 gives 2048. The 8 MiB + 3 pages written exceed every cap, so memory fills
// exactly to the limit.
TEST(VirtualMemoryStreamTest, PageLimitIsRoundedUpAndBounded) {
  const std::string bytes = Pattern(8 * kMiB + 3 * kPage);
  struct Case {
    int64_t bytes;
    size_t pages;
  };
  for (Case c : {Case{-5, 1}, Case{0, 1}, Case{1, 1}, Case{4096, 1}, Case{4097, 2},
                 Case{5 * kPage, 5}, Case{8 * kMiB, 2048}, Case{int64_t{1} << 40, 2048}}) {
    SCOPED_TRACE(c.bytes);
    TempFolder swap;
    TVirtualMemoryStream stream;
    stream.SetSwapFolder(swap.path());
    stream.SetPageLimit(c.bytes);
    WriteInChunks(stream, bytes, 1 * kMiB);
    EXPECT_EQ(stream.PagesInMemory().size(), c.pages);
    ASSERT_EQ(stream.Seek(0), 0);
    EXPECT_TRUE(ReadInChunks(stream, 1 * kMiB) == bytes);
  }
}

TEST(VirtualMemoryStreamTest, ShrinkingForgetsTheCutBytesAlsoInTheSwapFile) {
  TempFolder swap;
  TVirtualMemoryStream stream;
  stream.SetSwapFolder(swap.path());
  const std::string bytes = Pattern(20 * kMiB);
  WriteInChunks(stream, bytes, 4 * kMiB);
  // After 20 MiB is written, the first 12 MiB sit in the swap file, so the cut at 5 MiB + 10 falls
  // on a swapped page. The position is pulled back to the new size.
  stream.SetSize(5 * kMiB + 10);  // the cut lies in a page held in the swap file
  EXPECT_EQ(stream.Size(), 5 * kMiB + 10);
  EXPECT_EQ(stream.Position(), 5 * kMiB + 10);
  char byte;
  EXPECT_EQ(stream.Read(&byte, 1), 0u);

  // Growing again, with pages evicted beyond the cut, must not bring the old bytes back.
  const int64_t far = 15 * kMiB;
  ASSERT_EQ(stream.Seek(far), far);
  WriteInChunks(stream, Pattern(2 * kMiB, 7), 1 * kMiB);
  stream.SetSize(far + 4 * kMiB);  // growing only changes the size
  ASSERT_EQ(stream.Seek(0), 0);
  std::string all = ReadInChunks(stream, 1 * kMiB);
  ASSERT_EQ(static_cast<int64_t>(all.size()), far + 4 * kMiB);
  EXPECT_TRUE(all.compare(0, 5 * kMiB + 10, bytes, 0, 5 * kMiB + 10) == 0);
  // The old bytes from 5 MiB + 10 up to far, which were partly in the swap file, must read back as
  // zeros and not as the earlier pattern.
  EXPECT_EQ(all.find_first_not_of('\0', 5 * kMiB + 10), static_cast<size_t>(far));
  EXPECT_TRUE(all.compare(far, 2 * kMiB, Pattern(2 * kMiB, 7)) == 0);
  EXPECT_EQ(all.find_first_not_of('\0', far + 2 * kMiB), std::string::npos);

  // Even after shrinking to zero, a write at offset 100 reads back as 100 zero bytes followed by
  // "z".
  stream.SetSize(0);
  EXPECT_EQ(stream.Size(), 0);
  ASSERT_EQ(stream.Seek(100), 100);
  ASSERT_EQ(stream.Write("z", 1), 1u);
  ASSERT_EQ(stream.Seek(0), 0);
  EXPECT_EQ(ReadInChunks(stream, 4096), std::string(100, '\0') + "z");
}

// Random writes, reads, seeks and size changes with a page limit small enough that
// pages go to the swap file and come back all the time, checked against a plain string.
TEST(VirtualMemoryStreamTest, AgreesWithAPlainBufferUnderRandomUse) {
  // A limit of one page evicts on nearly every page change, and 16 pages lets some pages stay in
  // memory.
  for (int64_t limit : {1 * kPage, 3 * kPage, 16 * kPage}) {
    SCOPED_TRACE(limit);
    TempFolder swap;
    TVirtualMemoryStream stream;
    stream.SetSwapFolder(swap.path());
    stream.SetPageLimit(limit);
    std::string model;
    int64_t position = 0;
    // Seeding with the limit makes each run repeat the same steps.
    std::mt19937 random(static_cast<uint32_t>(limit));
    auto below = [&](int64_t n) { return static_cast<int64_t>(random() % n); };
    for (int step = 0; step < 3000; ++step) {
      // Writes come in 2 of 5 steps. Reads, seeks and the size branch take 1 of 5 each, and the
      // size branch acts only 1 time in 4.
      switch (below(5)) {
        case 0:
        case 1: {
          std::string bytes = Pattern(below(3 * kPage) + 1, static_cast<uint32_t>(step));
          ASSERT_EQ(stream.Write(bytes.data(), bytes.size()), bytes.size());
          // A write past the end grows the model with zeros first, as the stream fills the gap.
          if (position + static_cast<int64_t>(bytes.size()) > static_cast<int64_t>(model.size())) {
            model.resize(static_cast<size_t>(position) + bytes.size(), '\0');
          }
          model.replace(static_cast<size_t>(position), bytes.size(), bytes);
          position += static_cast<int64_t>(bytes.size());
          break;
        }
        case 2: {
          std::string got(static_cast<size_t>(below(3 * kPage) + 1), '\0');
          size_t n = stream.Read(got.data(), got.size());
          // The expected read length is the rest of the model from the position, capped at the
          // request, and 0 at or beyond the end.
          size_t expected =
              position >= static_cast<int64_t>(model.size())
                  ? 0
                  : std::min(got.size(), model.size() - static_cast<size_t>(position));
          ASSERT_EQ(n, expected) << "step " << step;
          ASSERT_TRUE(n == 0 || got.compare(0, n, model, static_cast<size_t>(position), n) == 0)
              << "step " << step;
          position += static_cast<int64_t>(n);
          break;
        }
        case 3:
          // Seeks can land up to two pages past the end, so the later writes leave zero-filled
          // gaps.
          position = below(static_cast<int64_t>(model.size()) + 2 * kPage + 1);
          ASSERT_EQ(stream.Seek(position), position);
          break;
        case 4:
          if (below(4) == 0) {
            int64_t size = below(static_cast<int64_t>(model.size()) + 2 * kPage + 1);
            // Only shrinking pulls the position back.
            if (size < static_cast<int64_t>(model.size())) position = std::min(position, size);
            stream.SetSize(size);
            model.resize(static_cast<size_t>(size), '\0');
          }
          break;
      }
      ASSERT_EQ(stream.Size(), static_cast<int64_t>(model.size())) << "step " << step;
      ASSERT_EQ(stream.Position(), position) << "step " << step;
      // Pages in memory must never exceed the limit in pages.
      ASSERT_LE(stream.PagesInMemory().size(), static_cast<size_t>(limit / kPage));
    }
    ASSERT_EQ(stream.Seek(0), 0);
    EXPECT_TRUE(ReadInChunks(stream, 10000) == model);
  }
}

// One injected swap-file fault, with the error type name, code and message prefix it must raise.
struct FaultCase {
  const char* name;
  TestEnv::FileFault fault;
  const char* type;
  int code;
  std::string message_start;
};

TEST(VirtualMemoryStreamTest, SwapFileFailuresRaiseTheirErrorsAndTheFileIsDeleted) {
  // 9 MiB is above the 8 MiB default limit, so a swap file must be opened, sought and written,
  // then read back during ReadInChunks.
  const std::string bytes = Pattern(9 * kMiB);
  const std::vector<FaultCase> cases = {
      {"swap file cannot be opened",
       {"VMS", true, false, false, false},
       "EVMSErrorOpenSwap",
       102,
       "VMS: Cannot open swap file "},
      {"seek fails",
       {"VMS", false, true, false, false},
       "EVMSSeekFail",
       103,
       "VMS: Failed to seek in swap file "},
      {"read fails",
       {"VMS", false, false, true, false},
       "EVMSReadFail",
       104,
       "VMS: Failed to read 4096 bytes from swap file "},
      {"write fails",
       {"VMS", false, false, false, true},
       "EVMSWriteFail",
       105,
       "VMS: Failed to write 4096 bytes to swap file "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder swap;
    TestEnv env;
    env.file_faults.push_back(c.fault);
    {
      TVirtualMemoryStream stream;
      stream.SetSwapFolder(swap.path());
      try {
        // The failure comes while writing (open, seek, write) or reading back (read).
        WriteInChunks(stream, bytes, 1 * kMiB);
        stream.Seek(0);
        ReadInChunks(stream, 1 * kMiB);
        ADD_FAILURE() << "no error";
      } catch (const EZipArchiveError& e) {
        EXPECT_STREQ(e.TypeName(), c.type);
        EXPECT_EQ(e.Code(), c.code);
        // The message for code 102 begins with the swap folder joined with "VMS" and then a
        // generated name. No swap file name is kept after that error.
        if (c.code == 102) {
          // The file was made but could not be opened: it is gone at once.
          EXPECT_EQ(e.Message().rfind(c.message_start + JoinPath(swap.path(), "VMS"), 0), 0u)
              << e.Message();
          EXPECT_EQ(stream.SwapFileName(), "");
        } else {
          // The other faults name the open swap file exactly, and that file is still present until
          // the stream is released.
          EXPECT_EQ(e.Message(), c.message_start + stream.SwapFileName());
          EXPECT_EQ(FilesIn(swap.path()).size(), 1u);
        }
      }
    }
    EXPECT_TRUE(FilesIn(swap.path()).empty()) << "the swap file is deleted on release";
  }
}

TEST(VirtualMemoryStreamTest, PublishingGivesTheSwapFileTheNameWithExactlyTheStreamsBytes) {
  // Small: no swap file, nothing to give a name. Large: pages in the swap file, pages
  // changed again in memory, and a last page the stream ends within.
  for (int64_t size : {1 * kMiB, 10 * kMiB + 123}) {
    SCOPED_TRACE(size);
    TempFolder folder;
    const std::string target = JoinPath(folder.path(), "ORV3BAK.ZIP");
    ASSERT_TRUE(Env::Default()->WriteFileAtomic(target, "earlier"));
    TVirtualMemoryStream stream;
    stream.SetSwapFolder(folder.path());
    std::string expected = Pattern(size, 5);
    WriteInChunks(stream, expected, 1 * kMiB);
    stream.Seek(100);
    // Offset 100 lies in page 0, which was evicted earlier and is now changed again in memory.
    // Publishing must carry this change.
    ASSERT_EQ(stream.Write("changed", 7), 7u);
    expected.replace(100, 7, "changed");
    const bool swapped = !stream.SwapFileName().empty();
    // PublishAs returns true only when a swap file exists. Otherwise the target keeps its earlier
    // contents.
    EXPECT_EQ(stream.PublishAs(target), swapped);
    std::string contents;
    ASSERT_TRUE(Env::Default()->ReadFile(target, &contents));
    EXPECT_TRUE(contents == (swapped ? expected : "earlier"));
  }
}

}  // namespace
}  // namespace orv
