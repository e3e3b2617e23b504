// TDeflateBlock: the tokens of the block being built, with the symbol frequencies that
// its Huffman codes are made from, and the rule that decides where a block ends.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>

#include "deflate/deflate_tables.h"

namespace orv {

class TDeflateBlock {
 public:
  // A block ends at 65536 tokens at the latest; the end of the input may add two more.
  static constexpr uint32_t kMaxTokens = 65536;

  TDeflateBlock() : tokens_(new uint32_t[kMaxTokens + 4]) { Reset(0); }

  // Empties the block; start counts the source bytes before its first byte.
  void Reset(int64_t start);

  void AddLiteral(uint8_t byte) {
    assert(count_ < kMaxTokens + 2);
    tokens_[count_++] = byte;
    ++literal_frequency_[byte];
    ++literals_;
    ++covered_;
    CheckEnd();
  }

  // A match of 3..258 bytes at distance 1..32768.
  void AddMatch(uint32_t length, uint32_t distance) {
    assert(count_ < kMaxTokens + 2);
    assert(length >= uint32_t(deflate::kMinMatch) && length <= uint32_t(deflate::kMaxMatch));
    assert(distance >= 1 && distance <= deflate::kWindowSize);
    tokens_[count_++] = distance << 8 | (length - deflate::kMinMatch);
    ++literal_frequency_[257 + deflate::kLengthSymbol[length - deflate::kMinMatch]];
    ++distance_frequency_[deflate::DistanceSymbol(distance)];
    ++matches_;
    covered_ += length;
    CheckEnd();
  }

  // Whether the block should be written before the next token is searched.
  bool Ended() const { return ended_; }

  // Each token: a literal when token >> 8 is 0 (the byte in the low 8 bits), otherwise a
  // match with distance token >> 8 and length (token & 0xFF) + 3.
  const uint32_t* Tokens() const { return tokens_.get(); }
  uint32_t TokenCount() const { return count_; }
  uint32_t Matches() const { return matches_; }
  // Frequencies of the literal/length symbols 0..285 (the end of block counted once)
  // and of the distance symbols 0..29.
  const uint32_t* LiteralFrequencies() const { return literal_frequency_; }
  const uint32_t* DistanceFrequencies() const { return distance_frequency_; }
  // Source bytes the tokens cover, and the count of source bytes before the first.
  int64_t Covered() const { return covered_; }
  int64_t Start() const { return start_; }

 private:
  // Ends the block at 32768 tokens when more than one in 8 is a match, at 65536 tokens
  // otherwise, or at a multiple of 8192 tokens when the block is mostly literals yet
  // would already take less than half its input bytes: the codes are then rebuilt for
  // what follows. A block of nearly only literals (compressed or random bytes) gains
  // little from new codes, and its header, about as long as for any block, is sent half
  // as often.
  void CheckEnd() {
    if ((count_ & 8191) == 0) {
      ended_ = count_ >= kMaxTokens || (count_ >= kMaxTokens / 2 && 8 * matches_ > count_) ||
               SmallEnough();
    }
  }
  bool SmallEnough() const;

  std::unique_ptr<uint32_t[]> tokens_;
  uint32_t count_ = 0;
  uint32_t literals_ = 0;
  uint32_t matches_ = 0;
  int64_t covered_ = 0;
  int64_t start_ = 0;
  bool ended_ = false;
  uint32_t literal_frequency_[deflate::kLiteralLengthSymbols];
  uint32_t distance_frequency_[deflate::kDistanceSymbols];
};

}  // namespace orv
