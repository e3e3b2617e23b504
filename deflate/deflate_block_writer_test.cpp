#include "deflate/deflate_block_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crc32/crc32.h"
#include "deflate/deflate.h"
#include "deflate/independent_inflate.h"
#include "deflate/test_streams.h"
#include "platform/test_env.h"

namespace orv {
namespace {

// A block of literals only over random bytes, which is cheapest stored, written alone
// as the final block of a stream. Its bytes are read again from the source.
class StoredBlockTest : public ::testing::Test {
 protected:
  static constexpr int64_t kSize = 30000;
  static constexpr int64_t kMiddle = 12000;  // where the buffered part begins

  void SetUp() override {
    std::mt19937 random(17);
    bytes_.resize(kSize);
    for (char& ch : bytes_) ch = char(random());
    for (unsigned char ch : bytes_) block_.AddLiteral(ch);
    check_.crc_at_start = 0;
    check_.middle = kMiddle;
    check_.crc_at_middle = Crc32(bytes_.data(), kMiddle);
    check_.buffered = reinterpret_cast<const uint8_t*>(bytes_.data()) + kMiddle;
  }

  // Writes the block with the source holding source; returns the stream written.
  std::string Write(const std::string& source) {
    StringStream in(source);
    in.Seek(int64_t(source.size()));
    StringStream target;
    TDeflateBitWriter out(target);
    TDeflateBlockWriter writer(out, in, 0);
    EXPECT_EQ(writer.Write(block_, true, check_), TDeflateBlockKind::kStored);
    out.Finish();
    EXPECT_EQ(in.Position(), int64_t(source.size()));
    return target.data();
  }

  std::string bytes_;
  TDeflateBlock block_;
  TStoredCheck check_;
  TempFolder folder_;
};

TEST_F(StoredBlockTest, BytesReadAgainAreWrittenStored) {
  std::string stream = Write(bytes_);
  EXPECT_EQ(stream.size(), bytes_.size() + 5);
  std::string inflated;
  InflateResult result = InflateBytes(folder_.path(), stream, &inflated);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(inflated == bytes_);
}

TEST_F(StoredBlockTest, SourceChangedSinceTheFirstReadRaisesDeflateError) {
  // One byte changed where only the CRC-32 can tell, and one where the buffered bytes
  // are compared.
  for (int64_t at : {int64_t(100), kMiddle - 1, kMiddle, kSize - 1}) {
    std::string changed = bytes_;
    changed[size_t(at)] ^= 0x40;
    try {
      Write(changed);
      ADD_FAILURE() << "no error for a change at " << at;
    } catch (const EDeflateError& e) {
      EXPECT_EQ(e.Message(), "the input stream changed while it was being deflated");
    }
  }
}

}  // namespace
}  // namespace orv
