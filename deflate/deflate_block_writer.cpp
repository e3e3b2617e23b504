#include "deflate/deflate_block_writer.h"

#include <algorithm>
#include <cstring>

#include "crc32/crc32.h"
#include "deflate/deflate_types.h"

namespace orv {

using namespace deflate;

namespace {

constexpr size_t kStoredPieceMax = 65535;

EDeflateError SourceChanged() {
  return EDeflateError("the input stream changed while it was being deflated");
}

// The fixed codes of the format: literal/length lengths 8, 9, 7, 8 by range, distance
// lengths 5.
struct FixedCodes {
  uint8_t literal_lengths[288];
  uint16_t literal_codes[288];
  uint8_t distance_lengths[30];
  uint16_t distance_codes[30];

  FixedCodes() {
    for (int s = 0; s < 288; ++s) literal_lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::fill(std::begin(distance_lengths), std::end(distance_lengths), uint8_t(5));
    AssignCodes(literal_lengths, 288, literal_codes);
    AssignCodes(distance_lengths, 30, distance_codes);
  }
};

const FixedCodes& Fixed() {
  static const FixedCodes codes;
  return codes;
}

// Extra bits of every length and distance the block holds; the same in every kind.
uint64_t ExtraBits(const TDeflateBlock& block) {
  const uint32_t* lf = block.LiteralFrequencies();
  const uint32_t* df = block.DistanceFrequencies();
  uint64_t bits = 0;
  for (int s = 0; s < 29; ++s) bits += uint64_t(lf[257 + s]) * kLengthExtraBits[s];
  for (int d = 0; d < kDistanceSymbols; ++d) bits += uint64_t(df[d]) * kDistanceExtraBits[d];
  return bits;
}

uint64_t CodedBits(const uint32_t* frequencies, const uint8_t* lengths, int count) {
  uint64_t bits = 0;
  for (int s = 0; s < count; ++s) bits += uint64_t(frequencies[s]) * lengths[s];
  return bits;
}

}  // namespace

struct TDeflateBlockWriter::Plan {
  uint8_t literal_lengths[kLiteralLengthSymbols];
  uint16_t literal_codes[kLiteralLengthSymbols];
  uint8_t distance_lengths[kDistanceSymbols];
  uint16_t distance_codes[kDistanceSymbols];
  uint8_t code_length_lengths[kCodeLengthSymbols];
  uint16_t code_length_codes[kCodeLengthSymbols];
  TCodeLengthItem items[kLiteralLengthSymbols + kDistanceSymbols];
  int item_count;
  int literal_count;      // literal/length codes sent, 257..286
  int distance_count;     // distance codes sent, 1..30
  int code_length_count;  // code length codes sent, 4..19
  uint64_t bits;          // size of the block without its 3 header bits
};

TDeflateBlockWriter::TDeflateBlockWriter(TDeflateBitWriter& out, Stream& source,
                                         int64_t source_origin)
    : out_(out),
      source_(source),
      source_origin_(source_origin),
      stored_piece_(new uint8_t[kStoredPieceMax]),
      plan_(new Plan) {}

TDeflateBlockWriter::~TDeflateBlockWriter() = default;

uint64_t TDeflateBlockWriter::FixedBits(const TDeflateBlock& block) {
  const FixedCodes& fixed = Fixed();
  return CodedBits(block.LiteralFrequencies(), fixed.literal_lengths, kLiteralLengthSymbols) +
         CodedBits(block.DistanceFrequencies(), fixed.distance_lengths, kDistanceSymbols);
}

void TDeflateBlockWriter::BuildDynamic(const TDeflateBlock& block, Plan& plan) const {
  const uint32_t* lf = block.LiteralFrequencies();
  const uint32_t* df = block.DistanceFrequencies();
  BuildCodeLengths(lf, kLiteralLengthSymbols, kMaxCodeBits, plan.literal_lengths);
  BuildCodeLengths(df, kDistanceSymbols, kMaxCodeBits, plan.distance_lengths);

  plan.literal_count = kLiteralLengthSymbols;
  while (plan.literal_count > 257 && plan.literal_lengths[plan.literal_count - 1] == 0) {
    --plan.literal_count;
  }
  plan.distance_count = kDistanceSymbols;
  while (plan.distance_count > 1 && plan.distance_lengths[plan.distance_count - 1] == 0) {
    --plan.distance_count;
  }

  // The two length lists are run-length coded as one sequence.
  uint8_t joined[kLiteralLengthSymbols + kDistanceSymbols];
  std::copy(plan.literal_lengths, plan.literal_lengths + plan.literal_count, joined);
  std::copy(plan.distance_lengths, plan.distance_lengths + plan.distance_count,
            joined + plan.literal_count);
  plan.item_count = RunLengthCode(joined, plan.literal_count + plan.distance_count, plan.items);

  uint32_t item_frequency[kCodeLengthSymbols] = {};
  for (int i = 0; i < plan.item_count; ++i) ++item_frequency[plan.items[i].symbol];
  BuildCodeLengths(item_frequency, kCodeLengthSymbols, kMaxCodeLengthBits,
                   plan.code_length_lengths);
  plan.code_length_count = kCodeLengthSymbols;
  while (plan.code_length_count > 4 &&
         plan.code_length_lengths[kCodeLengthOrder[plan.code_length_count - 1]] == 0) {
    --plan.code_length_count;
  }

  uint64_t bits = 14 + 3 * uint64_t(plan.code_length_count);
  for (int s = 0; s < kCodeLengthSymbols; ++s) {
    bits += uint64_t(item_frequency[s]) * (plan.code_length_lengths[s] + kCodeLengthExtraBits[s]);
  }
  bits += CodedBits(lf, plan.literal_lengths, kLiteralLengthSymbols);
  bits += CodedBits(df, plan.distance_lengths, kDistanceSymbols);
  plan.bits = bits;

  AssignCodes(plan.literal_lengths, kLiteralLengthSymbols, plan.literal_codes);
  AssignCodes(plan.distance_lengths, kDistanceSymbols, plan.distance_codes);
  AssignCodes(plan.code_length_lengths, kCodeLengthSymbols, plan.code_length_codes);
}

TDeflateBlockKind TDeflateBlockWriter::Write(const TDeflateBlock& block, bool final,
                                             const TStoredCheck& check) {
  Plan& plan = *plan_;
  BuildDynamic(block, plan);
  uint64_t extra = ExtraBits(block);
  uint64_t stored = 8 * uint64_t(block.Covered()) + 32;
  uint64_t fixed = FixedBits(block) + extra;
  uint64_t dynamic = plan.bits + extra;

  // Ties go to the Huffman kinds, and between those to the dynamic one.
  TDeflateBlockKind kind;
  if (fixed < dynamic) {
    kind = stored < fixed ? TDeflateBlockKind::kStored : TDeflateBlockKind::kFixed;
  } else {
    kind = stored < dynamic ? TDeflateBlockKind::kStored : TDeflateBlockKind::kDynamic;
  }
  switch (kind) {
    case TDeflateBlockKind::kStored:
      WriteStored(block, final, check);
      break;
    case TDeflateBlockKind::kFixed:
      WriteFixed(block, final);
      break;
    case TDeflateBlockKind::kDynamic:
      WriteDynamic(block, plan, final);
      break;
  }
  return kind;
}

void TDeflateBlockWriter::WriteStored(const TDeflateBlock& block, bool final,
                                      const TStoredCheck& check) {
  int64_t back = source_.Position();
  int64_t first = source_origin_ + block.Start();
  if (source_.Seek(first) != first) {
    throw EDeflateError("could not seek to a stored block in the input stream");
  }
  // The bytes read again must be those deflated: before check.middle their CRC-32 must
  // continue crc_at_start to crc_at_middle, from there on they must equal the buffered ones.
  int64_t at = block.Start();
  uint32_t crc = check.crc_at_start;
  auto verify = [&](const uint8_t* bytes, size_t count) {
    while (count > 0) {
      size_t n = count;
      if (at < check.middle) {
        n = size_t(std::min<int64_t>(int64_t(count), check.middle - at));
        crc = Crc32Update(crc, bytes, n);
        if (at + int64_t(n) == check.middle && crc != check.crc_at_middle) throw SourceChanged();
      } else if (std::memcmp(bytes, check.buffered + (at - check.middle), n) != 0) {
        throw SourceChanged();
      }
      at += int64_t(n);
      bytes += n;
      count -= n;
    }
  };

  int64_t remaining = block.Covered();
  do {
    size_t piece = size_t(std::min<int64_t>(remaining, kStoredPieceMax));
    bool last = int64_t(piece) == remaining;
    out_.PutBits(final && last ? 1 : 0, 3);
    out_.AlignToByte();
    uint8_t header[4] = {uint8_t(piece), uint8_t(piece >> 8), uint8_t(~piece),
                         uint8_t(~piece >> 8)};
    out_.PutBytes(header, 4);
    size_t got = 0;
    while (got < piece) {
      size_t n = source_.Read(stored_piece_.get() + got, piece - got);
      if (n == 0) throw EDeflateError("the input stream ended inside a stored block");
      got += n;
    }
    verify(stored_piece_.get(), piece);
    out_.PutBytes(stored_piece_.get(), piece);
    remaining -= int64_t(piece);
  } while (remaining > 0);
  if (source_.Seek(back) != back) {
    throw EDeflateError("could not return to the read position of the input stream");
  }
}

void TDeflateBlockWriter::WriteFixed(const TDeflateBlock& block, bool final) {
  const FixedCodes& fixed = Fixed();
  out_.PutBits((final ? 1 : 0) | 1 << 1, 3);
  WriteTokens(block, fixed.literal_lengths, fixed.literal_codes, fixed.distance_lengths,
              fixed.distance_codes);
}

void TDeflateBlockWriter::WriteDynamic(const TDeflateBlock& block, const Plan& plan, bool final) {
  out_.PutBits((final ? 1 : 0) | 2 << 1, 3);
  out_.PutBits(plan.literal_count - 257, 5);
  out_.PutBits(plan.distance_count - 1, 5);
  out_.PutBits(plan.code_length_count - 4, 4);
  for (int i = 0; i < plan.code_length_count; ++i) {
    out_.PutBits(plan.code_length_lengths[kCodeLengthOrder[i]], 3);
  }
  for (int i = 0; i < plan.item_count; ++i) {
    const TCodeLengthItem& item = plan.items[i];
    out_.PutBits(plan.code_length_codes[item.symbol], plan.code_length_lengths[item.symbol]);
    if (item.symbol >= 16) out_.PutBits(item.extra, kCodeLengthExtraBits[item.symbol]);
  }
  WriteTokens(block, plan.literal_lengths, plan.literal_codes, plan.distance_lengths,
              plan.distance_codes);
}

void TDeflateBlockWriter::WriteTokens(const TDeflateBlock& block, const uint8_t* literal_lengths,
                                      const uint16_t* literal_codes,
                                      const uint8_t* distance_lengths,
                                      const uint16_t* distance_codes) {
  const uint32_t* tokens = block.Tokens();
  uint32_t count = block.TokenCount();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t token = tokens[i];
    uint32_t distance = token >> 8;
    if (distance == 0) {
      out_.PutBits(literal_codes[token], literal_lengths[token]);
      continue;
    }
    uint32_t length_index = token & 0xFF;
    int ls = kLengthSymbol[length_index];
    int symbol = 257 + ls;
    uint64_t length_extra = length_index + kMinMatch - kLengthBase[ls];
    out_.PutBits(literal_codes[symbol] | length_extra << literal_lengths[symbol],
                 literal_lengths[symbol] + kLengthExtraBits[ls]);
    int ds = DistanceSymbol(distance);
    uint64_t distance_extra = distance - kDistanceBase[ds];
    out_.PutBits(distance_codes[ds] | distance_extra << distance_lengths[ds],
                 distance_lengths[ds] + kDistanceExtraBits[ds]);
  }
  out_.PutBits(literal_codes[kEndOfBlock], literal_lengths[kEndOfBlock]);
}

}  // namespace orv
