#include "deflate/deflate.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crc32/crc32.h"
#include "deflate/independent_inflate.h"
#include "deflate/test_streams.h"
#include "platform/test_env.h"

namespace orv {
namespace {

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& ch : s) ch = char(random());
  return s;
}

// Words in sentences, like the text files that end up in an archive.
std::string Text(size_t size, uint32_t seed, bool with_zeros = false) {
  static const char* const kWords[] = {"backup",   "database", "archive", "the",    "of",
                                       "customer", "invoice",  "order",   "and",    "nightly",
                                       "server",   "restore",  "file",    "folder", "copy",
                                       "to",       "from",     "with",    "record", "page"};
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < size) {
    s += kWords[random() % 20];
    s += random() % 9 == 0 ? ".\r\n" : " ";
    if (with_zeros && random() % 40 == 0) s += '\0';
  }
  s.resize(size);
  return s;
}

// Pages of fixed-layout records with counters, amounts, padded names and random keys,
// with an occasional stretch of incompressible blob bytes: the shape of a database backup.
std::string DatabaseLike(size_t size, uint32_t seed) {
  static const char* const kNames[] = {"MUELLER AG", "Kaufmann & Soehne", "Bergbahnen Nord",
                                       "Roth Logistik", "Zeller Treuhand GmbH"};
  std::mt19937 random(seed);
  std::string s;
  uint32_t id = 1000;
  while (s.size() < size) {
    if (random() % 50 == 0) {
      s += RandomBytes(500 + random() % 3000, random());
      continue;
    }
    std::string record(96, '\0');
    uint32_t amount = random() % 1000000;
    std::memcpy(&record[0], &id, 4);
    std::memcpy(&record[4], &amount, 4);
    uint32_t day = 40000 + random() % 3000;
    std::memcpy(&record[8], &day, 4);
    std::string name = kNames[random() % 5];
    record.replace(16, name.size(), name);
    for (int k = 0; k < 16; ++k) record[60 + k] = "0123456789ABCDEF"[random() % 16];
    record[80] = "NPSDC"[random() % 5];
    s += record;
    ++id;
  }
  s.resize(size);
  return s;
}

class DeflateTest : public ::testing::Test {
 protected:
  // Deflates data with option and returns the deflated bytes; checks the CRC returned.
  std::string Deflated(const std::string& data, TDeflationOption option = doNormal) {
    StringStream source(data);
    StringStream target;
    uint32_t crc = Deflate(source, target, option);
    EXPECT_EQ(crc, Crc32(data.data(), data.size()));
    EXPECT_EQ(source.Position(), int64_t(data.size()));
    return target.data();
  }

  // Checks that the independent decoder turns deflated back into expected.
  void ExpectInflatesTo(const std::string& deflated, const std::string& expected,
                        const std::string& label) {
    std::string inflated;
    InflateResult result = InflateBytes(folder_.path(), deflated, &inflated);
    ASSERT_TRUE(result.ok) << label << ": " << result.error;
    EXPECT_EQ(result.size, int64_t(expected.size())) << label;
    EXPECT_EQ(result.crc, Crc32(expected.data(), expected.size())) << label;
    EXPECT_TRUE(inflated == expected) << label << ": inflated bytes differ";
  }

  TempFolder folder_;
};

TEST_F(DeflateTest, RoundTripsThroughAnIndependentDecoder) {
  struct Case {
    std::string label;
    std::string data;
  };
  std::string mixed;
  for (int i = 0; i < 6; ++i) {
    mixed += RandomBytes(40000 + i * 7000, 20 + i);
    mixed += Text(60000, 30 + i, i % 2 == 1);
    mixed += std::string(70000 + i, char(i));
  }
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "A"},
      {"two bytes", "\x00\xFF"},
      {"three bytes", "abc"},
      {"three equal bytes", "zzz"},
      {"four equal bytes", "zzzz"},
      {"text without zero bytes", Text(5000, 1)},
      {"text with zero bytes", Text(5000, 2, true)},
      {"text of 1028 bytes", Text(1028, 3)},
      {"long text", Text(3'000'000, 4)},
      {"database-like", DatabaseLike(4'000'000, 5)},
      {"random", RandomBytes(300'000, 6)},
      {"mixed stretches", mixed},
  };
  for (const Case& c : cases) {
    ExpectInflatesTo(Deflated(c.data), c.data, c.label);
  }
}

TEST_F(DeflateTest, SizesAroundTheInputBufferAndItsSlides) {
  // The buffer holds 49410 bytes and first slides at 49152; matches reach 258 bytes
  // ahead. Text with runs, so that matches cross these points.
  std::string base = Text(200'000, 40);
  for (size_t i = 0; i < base.size(); i += 997) base.replace(i, 300, 300, 'x');
  for (size_t size : {49151u, 49152u, 49153u, 49409u, 49410u, 49411u, 65536u, 65793u, 98304u,
                      98562u, 131072u, 200000u}) {
    std::string data = base.substr(0, size);
    ExpectInflatesTo(Deflated(data), data, "size " + std::to_string(size));
  }
}

TEST_F(DeflateTest, EveryOptionGivesAValidStream) {
  std::string data = DatabaseLike(700'000, 7) + Text(300'000, 8) + RandomBytes(50'000, 9);
  for (TDeflationOption option : {doNormal, doMaximum, doFast, doSuperFast, doInvalid}) {
    std::string deflated = Deflated(data, option);
    EXPECT_LT(deflated.size(), data.size() / 2) << "option " << option;
    ExpectInflatesTo(deflated, data, "option " + std::to_string(option));
  }
}

TEST_F(DeflateTest, FlagBitsOfTheOptions) {
  EXPECT_EQ(DeflationFlagBits(doNormal), 0);
  EXPECT_EQ(DeflationFlagBits(doMaximum), 0x0002);
  EXPECT_EQ(DeflationFlagBits(doFast), 0x0004);
  EXPECT_EQ(DeflationFlagBits(doSuperFast), 0x0006);
}

TEST_F(DeflateTest, RunOfOneByteBecomesLongestMatchesAtDistanceOne) {
  std::string data(100000, 'q');
  std::string deflated = Deflated(data);
  // One literal and 388 matches: only codes of one or two bits each for the matches of
  // 258 bytes at distance 1 keep the stream this small.
  EXPECT_LT(deflated.size(), 150u);
  ExpectInflatesTo(deflated, data, "run of one byte");
}

TEST_F(DeflateTest, RepeatsOfAStretchWithoutMatchesAreFoundWhereverTheyStart) {
  // A long stretch without matches is searched only at every second position; the
  // others must still be found as the start of a match. A part from deep inside the
  // stretch follows it, at an odd and at an even distance.
  for (size_t size : {8000u, 8001u}) {
    SCOPED_TRACE(size);
    std::string stretch = RandomBytes(size, uint32_t(size));
    std::string data = stretch + stretch.substr(1000, 3000);
    std::string deflated = Deflated(data);
    // The repeated part takes about 12 matches of 258 bytes, a few bytes each.
    EXPECT_LT(deflated.size(), size + 200);
    ExpectInflatesTo(deflated, data, "stretch repeated");
  }
}

TEST_F(DeflateTest, RandomBytesGoIntoStoredBlocks) {
  std::string data = RandomBytes(1'000'000, 10);
  std::string deflated = Deflated(data);
  // Stored blocks: the bytes themselves plus five bytes of header per block of about
  // 32768 bytes, and nothing else.
  EXPECT_GT(deflated.size(), data.size());
  EXPECT_LE(deflated.size(), data.size() + 5 * (data.size() / 30000 + 2));
  ExpectInflatesTo(deflated, data, "random");
}

TEST_F(DeflateTest, ReadsFromTheSourcePositionAndPutsStoredReadsBack) {
  std::string prefix = Text(777, 11);
  std::string body = RandomBytes(200'000, 12) + Text(100'000, 13) + RandomBytes(90'000, 14);
  StringStream source(prefix + body);
  source.Seek(int64_t(prefix.size()));
  StringStream target;
  uint32_t crc = Deflate(source, target, doNormal);
  EXPECT_EQ(crc, Crc32(body.data(), body.size()));
  EXPECT_EQ(source.Position(), int64_t(prefix.size() + body.size()));
  ExpectInflatesTo(target.data(), body, "body after a prefix");
}

// Changes one byte of its data when it is first asked to seek, as another program
// writing into the file between the first read and a stored block's second one.
class ChangingStream : public StringStream {
 public:
  using StringStream::StringStream;
  int64_t Seek(int64_t position) override {
    if (!changed_) data()[100] ^= 1;
    changed_ = true;
    return StringStream::Seek(position);
  }

 private:
  bool changed_ = false;
};

TEST_F(DeflateTest, SourceChangedBeforeAStoredBlockIsReadAgainRaisesDeflateError) {
  ChangingStream source(RandomBytes(200'000, 16));
  StringStream target;
  EXPECT_THROW(Deflate(source, target, doNormal), EDeflateError);
}

TEST_F(DeflateTest, TargetThatRefusesBytesRaisesDeflateError) {
  for (int64_t limit : {int64_t(0), int64_t(20000)}) {
    StringStream source(RandomBytes(100'000, 15));
    StringStream target;
    target.write_limit = limit;
    try {
      Deflate(source, target, doNormal);
      ADD_FAILURE() << "no error with a target that takes " << limit << " bytes";
    } catch (const EDeflateError& e) {
      EXPECT_STREQ(e.TypeName(), "EDeflateError");
      EXPECT_EQ(e.Message(),
                "could not write to the output stream [TDeflateBitWriter.FlushBuffer]");
    }
  }
}

}  // namespace
}  // namespace orv
