// The deflate encoder on a source above 4 GiB. It takes minutes and gigabytes of disk,
// so it runs only when ORV_LONG_TESTS=1 is set (CTest label "long":
// ORV_LONG_TESTS=1 ctest -L long); otherwise it is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "crc32/crc32.h"
#include "deflate/deflate.h"
#include "deflate/independent_inflate.h"
#include "deflate/test_streams.h"
#include "platform/env.h"
#include "platform/test_env.h"

namespace orv {
namespace {

constexpr int64_t kGiB = int64_t(1) << 30;
constexpr int64_t kMiB = int64_t(1) << 20;

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A seekable source of any size whose bytes are a function of their position: 64-byte
// database-like records, and beyond 2 GiB one incompressible MiB in every 256 MiB, so
// that stored blocks lie past 2 GiB and past 4 GiB.
class GeneratedStream : public Stream {
 public:
  explicit GeneratedStream(int64_t size) : size_(size) {}

  static bool Incompressible(int64_t position) {
    int64_t in_segment = position & (256 * kMiB - 1);
    return position >= 2 * kGiB && in_segment >= 100 * kMiB && in_segment < 101 * kMiB;
  }

  static void Generate(int64_t position, uint8_t* out, size_t count) {
    static const char* const kNames[] = {"MUELLER AG      ", "Kaufmann & Soehn", "Bergbahnen Nord ",
                                         "Roth Logistik   "};
    while (count > 0) {
      int64_t record = position / 64;
      size_t offset = size_t(position % 64);
      uint8_t bytes[64];
      if (Incompressible(position)) {
        for (int k = 0; k < 8; ++k) {
          uint64_t v = Mix(uint64_t(record) * 8 + k);
          std::memcpy(bytes + 8 * k, &v, 8);
        }
      } else {
        uint64_t h = Mix(uint64_t(record));
        std::memset(bytes, 0, sizeof bytes);
        std::memcpy(bytes, &record, 8);
        uint32_t amount = uint32_t(h & 0xFFFFF);
        std::memcpy(bytes + 8, &amount, 4);
        std::memcpy(bytes + 16, kNames[(h >> 20) & 3], 16);
        bytes[40] = uint8_t("NPSDC"[(h >> 24) % 5]);
      }
      size_t n = std::min(count, size_t(64) - offset);
      std::memcpy(out, bytes + offset, n);
      out += n;
      position += int64_t(n);
      count -= n;
    }
  }

  size_t Read(void* buffer, size_t count) override {
    size_t n = size_t(std::min<int64_t>(int64_t(count), size_ - position_));
    Generate(position_, static_cast<uint8_t*>(buffer), n);
    position_ += int64_t(n);
    return n;
  }
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t position) override {
    position_ = std::clamp<int64_t>(position, 0, size_);
    return position_;
  }
  int64_t Position() override { return position_; }
  int64_t Size() override { return size_; }

 private:
  int64_t size_;
  int64_t position_ = 0;
};

TEST(DeflateLongTest, SourceAboveFourGibibytesRoundTrips) {
  Env* env = Env::Current();
  if (env->GetEnvVar("ORV_LONG_TESTS") != "1") GTEST_SKIP() << "set ORV_LONG_TESTS=1 to run";
  const int64_t size = 4 * kGiB + 512 * kMiB;

  // The CRC-32 of the source, computed apart from the encoder.
  uint32_t expected = 0;
  {
    GeneratedStream source(size);
    std::vector<uint8_t> chunk(8 * kMiB);
    while (size_t n = source.Read(chunk.data(), chunk.size())) {
      expected = Crc32Update(expected, chunk.data(), n);
    }
  }

  TempFolder folder;
  std::string deflated_path = folder / "source.deflated";
  GeneratedStream source(size);
  int64_t deflated_size = 0;
  {
    std::string reason;
    auto file = env->OpenFile(deflated_path, OpenMode::kCreate, &reason);
    ASSERT_TRUE(file) << reason;
    FileTestStream target(std::move(file));
    EXPECT_EQ(Deflate(source, target, doNormal), expected);
    deflated_size = target.Position();
  }
  EXPECT_EQ(source.Position(), size);
  // Nine incompressible MiB at least went into stored blocks.
  EXPECT_GT(deflated_size, 9 * kMiB);

  InflateResult result = InflateFile(folder.path(), deflated_path);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.size, size);
  EXPECT_EQ(result.crc, expected);
}

}  // namespace
}  // namespace orv
