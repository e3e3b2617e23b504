/*
 * Emits one deflate block from a TDeflateBlock's tokens and symbol frequencies, choosing stored,
 * fixed or dynamic Huffman coding by whichever is estimated smallest. Write always builds the
 * dynamic plan first, because its size is needed for the choice, and WriteDynamic then reuses that
 * plan. Stored blocks are not taken from the tokens: their raw bytes are read again from the
 * source stream at sourceOrigin plus the block start, checked against the CRC and buffered bytes,
 * and the stream's read position is restored afterwards. The plan and the stored-piece buffer are
 * allocated once per writer and reused for every block, and the fixed codes are built once for the
 * whole program.
 */
#include "zip/deflate_block_writer.h"

#include <algorithm>
#include <cstring>

#include "zip/crc32.h"
#include "zip/deflate.h"

namespace orv {

using namespace deflate;

namespace {

// A stored block's LEN field has 16 bits, so a longer stored block is split into several pieces,
// each with its own header.
constexpr size_t kStoredPieceMax = 65535;

EDeflateError SourceChanged() {
  return EDeflateError("the input stream changed while it was being deflated");
}

// The fixed codes of the format: literal/length lengths 8, 9, 7, 8 by range, distance
// lengths 5.
struct FixedCodes {
  uint8_t literalLengths[288];
  uint16_t literalCodes[288];
  uint8_t distanceLengths[30];
  uint16_t distanceCodes[30];

  FixedCodes() {
    for (int s = 0; s < 288; ++s) literalLengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::fill(std::begin(distanceLengths), std::end(distanceLengths), uint8_t(5));
    AssignCodes(literalLengths, 288, literalCodes);
    AssignCodes(distanceLengths, 30, distanceCodes);
  }
};

const FixedCodes& Fixed() {
  // Built on first use and shared by every writer afterwards.
  static const FixedCodes codes;
  return codes;
}

// Extra bits of every length and distance the block holds; the same in every kind.
uint64_t ExtraBits(const TDeflateBlock& block) {
  const uint32_t* lf = block.LiteralFrequencies();
  const uint32_t* df = block.DistanceFrequencies();
  uint64_t bits = 0;
  // Length symbols are 257..285, so index s of the 29 length entries pairs with literal/length
  // frequency 257 + s.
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
  uint8_t literalLengths[kLiteralLengthSymbols];
  uint16_t literalCodes[kLiteralLengthSymbols];
  uint8_t distanceLengths[kDistanceSymbols];
  uint16_t distanceCodes[kDistanceSymbols];
  uint8_t codeLengthLengths[kCodeLengthSymbols];
  uint16_t codeLengthCodes[kCodeLengthSymbols];
  TCodeLengthItem items[kLiteralLengthSymbols + kDistanceSymbols];
  int itemCount;
  int literalCount;     // literal/length codes sent, 257..286
  int distanceCount;    // distance codes sent, 1..30
  int codeLengthCount;  // code length codes sent, 4..19
  uint64_t bits;        // size of the block without its 3 header bits
};

TDeflateBlockWriter::TDeflateBlockWriter(TDeflateBitWriter& out, Stream& source,
                                         int64_t sourceOrigin)
    : out_(out),
      source_(source),
      sourceOrigin_(sourceOrigin),
      storedPiece_(new uint8_t[kStoredPieceMax]),
      plan_(new Plan) {}

TDeflateBlockWriter::~TDeflateBlockWriter() = default;

// Counts only the Huffman-coded bits; Write adds the extra bits, and the 3 header bits are left
// out of every estimate alike.
uint64_t TDeflateBlockWriter::FixedBits(const TDeflateBlock& block) {
  const FixedCodes& fixed = Fixed();
  return CodedBits(block.LiteralFrequencies(), fixed.literalLengths, kLiteralLengthSymbols) +
         CodedBits(block.DistanceFrequencies(), fixed.distanceLengths, kDistanceSymbols);
}

void TDeflateBlockWriter::BuildDynamic(const TDeflateBlock& block, Plan& plan) const {
  const uint32_t* lf = block.LiteralFrequencies();
  const uint32_t* df = block.DistanceFrequencies();
  BuildCodeLengths(lf, kLiteralLengthSymbols, kMaxCodeBits, plan.literalLengths);
  BuildCodeLengths(df, kDistanceSymbols, kMaxCodeBits, plan.distanceLengths);

  plan.literalCount = kLiteralLengthSymbols;
  // At least 257 codes are sent, covering all literals and end-of-block; trailing unused symbols
  // are dropped, so a highest used symbol of 265 gives 266.
  while (plan.literalCount > 257 && plan.literalLengths[plan.literalCount - 1] == 0) {
    --plan.literalCount;
  }
  plan.distanceCount = kDistanceSymbols;
  // At least one distance code is sent, even when the block has no matches.
  while (plan.distanceCount > 1 && plan.distanceLengths[plan.distanceCount - 1] == 0) {
    --plan.distanceCount;
  }

  // The two length lists are run-length coded as one sequence.
  uint8_t joined[kLiteralLengthSymbols + kDistanceSymbols];
  std::copy(plan.literalLengths, plan.literalLengths + plan.literalCount, joined);
  std::copy(plan.distanceLengths, plan.distanceLengths + plan.distanceCount,
            joined + plan.literalCount);
  // Joining the lists lets a run of repeated lengths cross from the literal list into the distance
  // list.
  plan.itemCount = RunLengthCode(joined, plan.literalCount + plan.distanceCount, plan.items);

  uint32_t itemFrequency[kCodeLengthSymbols] = {};
  for (int i = 0; i < plan.itemCount; ++i) ++itemFrequency[plan.items[i].symbol];
  BuildCodeLengths(itemFrequency, kCodeLengthSymbols, kMaxCodeLengthBits, plan.codeLengthLengths);
  plan.codeLengthCount = kCodeLengthSymbols;
  // The header lists code-length lengths in kCodeLengthOrder, so trailing zeros are trimmed in
  // that order, never below 4.
  while (plan.codeLengthCount > 4 &&
         plan.codeLengthLengths[kCodeLengthOrder[plan.codeLengthCount - 1]] == 0) {
    --plan.codeLengthCount;
  }

  // 14 bits cover the 5-bit literal count, 5-bit distance count and 4-bit code-length count; each
  // code-length length then takes 3 bits, so sending all 19 costs 14 + 57 = 71.
  uint64_t bits = 14 + 3 * uint64_t(plan.codeLengthCount);
  for (int s = 0; s < kCodeLengthSymbols; ++s) {
    // Each run-length item costs its code plus the extra bits of repeat symbols 16 to 18.
    bits += uint64_t(itemFrequency[s]) * (plan.codeLengthLengths[s] + kCodeLengthExtraBits[s]);
  }
  bits += CodedBits(lf, plan.literalLengths, kLiteralLengthSymbols);
  bits += CodedBits(df, plan.distanceLengths, kDistanceSymbols);
  plan.bits = bits;

  AssignCodes(plan.literalLengths, kLiteralLengthSymbols, plan.literalCodes);
  AssignCodes(plan.distanceLengths, kDistanceSymbols, plan.distanceCodes);
  AssignCodes(plan.codeLengthLengths, kCodeLengthSymbols, plan.codeLengthCodes);
}

TDeflateBlockKind TDeflateBlockWriter::Write(const TDeflateBlock& block, bool final,
                                             const TStoredCheck& check) {
  Plan& plan = *plan_;
  BuildDynamic(block, plan);
  uint64_t extra = ExtraBits(block);
  // Eight bits per covered byte plus 32 for LEN and NLEN; for 1000 bytes that is 8032. Alignment
  // padding and the headers of further pieces are not counted.
  uint64_t stored = 8 * uint64_t(block.Covered()) + 32;
  uint64_t fixed = FixedBits(block) + extra;
  uint64_t dynamic = plan.bits + extra;

  // Ties go to the Huffman kinds, and between those to the dynamic one.
  TDeflateBlockKind kind;
  // With fixed equal to dynamic the else branch runs, so the dynamic kind wins the tie.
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
  // The caller keeps reading the stream after this block, so its position is saved and restored at
  // the end.
  int64_t back = source_.Position();
  int64_t first = sourceOrigin_ + block.Start();
  if (source_.Seek(first) != first) {
    throw EDeflateError("could not seek to a stored block in the input stream");
  }
  // The bytes read again must be those deflated: before check.middle their CRC-32 must
  // continue crcAtStart to crcAtMiddle, from there on they must equal the buffered ones.
  int64_t at = block.Start();
  uint32_t crc = check.crcAtStart;
  auto verify = [&](const uint8_t* bytes, size_t count) {
    while (count > 0) {
      size_t n = count;
      // Bytes before check.middle are checked by their running CRC, those from middle on by
      // comparison with check.buffered, which is indexed from middle.
      if (at < check.middle) {
        n = size_t(std::min<int64_t>(int64_t(count), check.middle - at));
        crc = Crc32Update(crc, bytes, n);
        // The CRC is compared only when this piece reaches middle exactly; a piece that stops
        // short of it carries the running CRC on to the next call.
        if (at + int64_t(n) == check.middle && crc != check.crcAtMiddle) throw SourceChanged();
      } else if (std::memcmp(bytes, check.buffered + (at - check.middle), n) != 0) {
        throw SourceChanged();
      }
      at += int64_t(n);
      bytes += n;
      count -= n;
    }
  };

  int64_t remaining = block.Covered();
  // The do-while emits one stored piece even when the block covers zero bytes, giving an empty
  // stored block.
  do {
    size_t piece = size_t(std::min<int64_t>(remaining, kStoredPieceMax));
    bool last = int64_t(piece) == remaining;
    // BFINAL is set only on the last piece of a final block; BTYPE 00 marks the piece as stored.
    out_.PutBits(final && last ? 1 : 0, 3);
    // LEN must start on a byte boundary, so the remaining bits of the current byte are padded.
    out_.AlignToByte();
    // LEN little-endian, then its ones' complement NLEN: 65535 gives FF FF 00 00.
    uint8_t header[4] = {uint8_t(piece), uint8_t(piece >> 8), uint8_t(~piece),
                         uint8_t(~piece >> 8)};
    out_.PutBytes(header, 4);
    size_t got = 0;
    while (got < piece) {
      // Read may return fewer bytes than asked for, so reading continues until the piece is full
      // or the stream ends.
      size_t n = source_.Read(storedPiece_.get() + got, piece - got);
      if (n == 0) throw EDeflateError("the input stream ended inside a stored block");
      got += n;
    }
    // Checked before output, so a changed source throws before its bytes are written.
    verify(storedPiece_.get(), piece);
    out_.PutBytes(storedPiece_.get(), piece);
    remaining -= int64_t(piece);
  } while (remaining > 0);
  if (source_.Seek(back) != back) {
    throw EDeflateError("could not return to the read position of the input stream");
  }
}

void TDeflateBlockWriter::WriteFixed(const TDeflateBlock& block, bool final) {
  const FixedCodes& fixed = Fixed();
  // BFINAL in bit 0 and BTYPE 01 in bits 1 and 2.
  out_.PutBits((final ? 1 : 0) | 1 << 1, 3);
  WriteTokens(block, fixed.literalLengths, fixed.literalCodes, fixed.distanceLengths,
              fixed.distanceCodes);
}

void TDeflateBlockWriter::WriteDynamic(const TDeflateBlock& block, const Plan& plan, bool final) {
  out_.PutBits((final ? 1 : 0) | 2 << 1, 3);
  // The three counts are sent as offsets from their minimums 257, 1 and 4.
  out_.PutBits(plan.literalCount - 257, 5);
  out_.PutBits(plan.distanceCount - 1, 5);
  out_.PutBits(plan.codeLengthCount - 4, 4);
  for (int i = 0; i < plan.codeLengthCount; ++i) {
    out_.PutBits(plan.codeLengthLengths[kCodeLengthOrder[i]], 3);
  }
  for (int i = 0; i < plan.itemCount; ++i) {
    const TCodeLengthItem& item = plan.items[i];
    out_.PutBits(plan.codeLengthCodes[item.symbol], plan.codeLengthLengths[item.symbol]);
    // Only repeat symbols 16, 17 and 18 carry extra bits holding the repeat count.
    if (item.symbol >= 16) out_.PutBits(item.extra, kCodeLengthExtraBits[item.symbol]);
  }
  WriteTokens(block, plan.literalLengths, plan.literalCodes, plan.distanceLengths,
              plan.distanceCodes);
}

void TDeflateBlockWriter::WriteTokens(const TDeflateBlock& block, const uint8_t* literalLengths,
                                      const uint16_t* literalCodes, const uint8_t* distanceLengths,
                                      const uint16_t* distanceCodes) {
  const uint32_t* tokens = block.Tokens();
  uint32_t count = block.TokenCount();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t token = tokens[i];
    // A token's upper 24 bits hold the distance; zero marks a literal whose byte is the token
    // itself, otherwise the low byte is the match length minus kMinMatch.
    uint32_t distance = token >> 8;
    if (distance == 0) {
      out_.PutBits(literalCodes[token], literalLengths[token]);
      continue;
    }
    uint32_t lengthIndex = token & 0xFF;
    int ls = kLengthSymbol[lengthIndex];
    int symbol = 257 + ls;
    uint64_t lengthExtra = lengthIndex + kMinMatch - kLengthBase[ls];
    // Code and extra bits go out in one call, the extra bits placed above the code so they follow
    // it in the stream.
    out_.PutBits(literalCodes[symbol] | lengthExtra << literalLengths[symbol],
                 literalLengths[symbol] + kLengthExtraBits[ls]);
    int ds = DistanceSymbol(distance);
    uint64_t distanceExtra = distance - kDistanceBase[ds];
    out_.PutBits(distanceCodes[ds] | distanceExtra << distanceLengths[ds],
                 distanceLengths[ds] + kDistanceExtraBits[ds]);
  }
  // Closes the block with the end-of-block symbol, which Reset counted in the frequencies.
  out_.PutBits(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
}

}  // namespace orv
