#include "deflate/deflate.h"

#include <algorithm>
#include <cassert>
#include <memory>

#include "deflate/deflate_bit_writer.h"
#include "deflate/deflate_block.h"
#include "deflate/deflate_block_writer.h"
#include "deflate/deflate_helper.h"
#include "deflate/deflate_input.h"
#include "deflate/deflate_matcher.h"
#include "deflate/deflate_short_match.h"

namespace orv {
namespace {

// A short match far back costs more than its three literals would.
constexpr uint32_t kFarShortMatch = 4096;
// The input is judged to be text, dense data or neither once a block covers this many
// bytes or more.
constexpr int64_t kTextProbeBytes = 1024;

// Whether the block's literals are those of text: at most one in 16 is a control
// character other than tab, line feed and carriage return, or a byte above 126. The
// zeros of an archive's headers among text do not count against it, since after the
// first they come as matches.
bool LooksLikeText(const TDeflateBlock& block) {
  const uint32_t* literal = block.LiteralFrequencies();
  uint32_t all = 0;
  uint32_t other = 0;
  for (int b = 0; b < 256; ++b) {
    all += literal[b];
    if ((b < 32 && b != '\t' && b != '\n' && b != '\r') || b > 126) other += literal[b];
  }
  return 16 * other <= all;
}

// Whether the block's literals are spread over nearly every byte value, as in
// compressed or encrypted data, where every literal costs about 8 bits: at least 192 of
// the 256 values occur.
bool LooksDense(const TDeflateBlock& block) {
  const uint32_t* literal = block.LiteralFrequencies();
  int values = 0;
  for (int b = 0; b < 256; ++b) values += literal[b] != 0;
  return values >= 192;
}

// One run of the encoder: the main loop with lazy evaluation over the input, handing
// each finished block to the block writer.
class TDeflateEncoder {
 public:
  // The first primed bytes of source only prime the window; final marks the end of the
  // deflate stream.
  TDeflateEncoder(Stream& source, Stream& target, TDeflateHelper helper, uint32_t primed,
                  bool final)
      : helper_(helper),
        primed_(primed),
        final_(final),
        origin_(source.Position()),
        input_(source),
        out_(target),
        writer_(out_, source, origin_) {}

  uint32_t Run();

 private:
  // Writes the block and moves the CRC-32 of the input to its end.
  void WriteBlock(bool final);

  TDeflateHelper helper_;
  uint32_t primed_;
  bool final_;
  int64_t origin_;
  TDeflateInput input_;
  TDeflateBitWriter out_;
  TDeflateBlockWriter writer_;
  TDeflateBlock block_;
  TDeflateMatcher matcher_;
  uint32_t block_start_crc_ = 0;  // CRC-32 of the input before the current block
};

uint32_t TDeflateEncoder::Run() {
  matcher_.SetNearDistance(helper_.NearDistance);
  bool text_probed = !helper_.text_adjustment;
  assert(primed_ <= deflate::kWindowSize);
  uint32_t p = 0;
  if (primed_ != 0) {
    const uint32_t dictionary = std::min(primed_, input_.Available());
    for (; p + uint32_t(deflate::kMinMatch) <= input_.Available() && p < dictionary; ++p) {
      matcher_.Insert(input_.Data(), p);
    }
    p = dictionary;
    block_.Reset(p);
    input_.StartCrcAt(p);
  }
  uint32_t pending_length = 0;  // a match at p - 1 waiting for a longer one at p
  uint32_t pending_distance = 0;
  uint32_t literal_run = 0;  // literals in a row that no search found a match for
  for (;;) {
    if (uint32_t moved = input_.SlideIfDue(p)) {
      p -= moved;
      matcher_.Slide(moved);
    }
    const uint8_t* data = input_.Data();
    const uint32_t available = input_.Available();
    if (available - p < uint32_t(deflate::kMinMatch)) break;

    if (block_.Ended()) {
      WriteBlock(false);
      block_.Reset(block_.Start() + block_.Covered());
    }
    if (!text_probed && block_.Covered() >= kTextProbeBytes) {
      text_probed = true;
      if (LooksLikeText(block_)) {
        helper_.AdjustForText();
      } else if (LooksDense(block_)) {
        helper_.AdjustForDenseData();
      }
      matcher_.SetNearDistance(helper_.NearDistance);
    }

    uint32_t distance = 0;
    const TDeflateMatcher::TLimits limits = {helper_.SatisfyLength, helper_.ChainBudget,
                                             helper_.GoodLength};
    uint32_t length =
        matcher_.InsertAndSearch(data, p, available, pending_length, limits, &distance);
    if (length == uint32_t(deflate::kMinMatch) &&
        (distance > kFarShortMatch || !ShortMatchPays(block_, data + p, distance))) {
      length = 0;
    }

    if (length != 0) {
      literal_run = 0;
      // The new match beats the pending one, which gives way to a literal.
      if (pending_length != 0) block_.AddLiteral(data[p - 1]);
      pending_length = length;
      pending_distance = distance;
      ++p;
      if (pending_length >= helper_.LazyCutoff) {
        block_.AddMatch(pending_length, pending_distance);
        for (uint32_t end = p + pending_length - 1; p < end; ++p) matcher_.Insert(data, p);
        pending_length = 0;
      }
    } else if (pending_length != 0) {
      // The search at p inserted p already.
      block_.AddMatch(pending_length, pending_distance);
      uint32_t end = p + pending_length - 1;
      for (++p; p < end; ++p) matcher_.Insert(data, p);
      pending_length = 0;
    } else {
      block_.AddLiteral(data[p]);
      ++p;
      // A long stretch without matches searches only every second position; the
      // other is still inserted, so that later data finds matches that start there.
      if (++literal_run >= helper_.SkipAfterLiterals && helper_.SkipAfterLiterals != 0 &&
          !block_.Ended() && available - p > uint32_t(deflate::kMinMatch)) {
        matcher_.Insert(data, p);
        block_.AddLiteral(data[p]);
        ++p;
      }
    }
  }

  // Fewer than three bytes are left: a pending match (of three) takes them, or they
  // become literals.
  const uint8_t* data = input_.Data();
  const uint32_t available = input_.Available();
  if (pending_length != 0) {
    block_.AddMatch(pending_length, pending_distance);
    p += pending_length - 1;
  }
  while (p < available) block_.AddLiteral(data[p++]);
  WriteBlock(final_);
  if (!final_) {
    // An empty stored block ends the piece on a byte boundary, so that the next piece's
    // bytes can follow it.
    static constexpr uint8_t kEmptyStored[4] = {0, 0, 0xFF, 0xFF};
    out_.PutBits(0, 3);
    out_.AlignToByte();
    out_.PutBytes(kEmptyStored, sizeof kEmptyStored);
  }
  out_.Finish();
  return input_.Crc();
}

void TDeflateEncoder::WriteBlock(bool final) {
  // The CRC-32 stands at the block's start, or further on where bytes of the block
  // have left the buffer; the bytes from there to the block's end are buffered.
  TStoredCheck check;
  check.crc_at_start = block_start_crc_;
  check.middle = input_.Origin() + input_.CrcIndex();
  check.crc_at_middle = input_.Crc();
  check.buffered = input_.Data() + input_.CrcIndex();
  writer_.Write(block_, final, check);
  uint32_t end = uint32_t(block_.Start() + block_.Covered() - input_.Origin());
  block_start_crc_ = input_.CrcThrough(end);
}

}  // namespace

uint32_t Deflate(Stream& source, Stream& target, TDeflationOption option) {
  auto encoder =
      std::make_unique<TDeflateEncoder>(source, target, TDeflateHelper::ForOption(option), 0, true);
  return encoder->Run();
}

uint32_t DeflatePiece(Stream& source, Stream& target, TDeflationOption option, uint32_t primed,
                      bool final) {
  auto encoder = std::make_unique<TDeflateEncoder>(
      source, target, TDeflateHelper::ForOption(option), primed, final);
  return encoder->Run();
}

uint16_t DeflationFlagBits(TDeflationOption option) {
  switch (option) {
    case doMaximum:
      return 0x0002;
    case doFast:
      return 0x0004;
    case doSuperFast:
      return 0x0006;
    default:
      return 0;
  }
}

}  // namespace orv
