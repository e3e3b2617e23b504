// TDeflateHelper: how hard the encoder searches, as set by a deflation option.
#pragma once

#include <cstdint>

#include "deflate/deflate_types.h"

namespace orv {

struct TDeflateHelper {
  // Whether a match may wait one position for a longer one.
  bool lazy = false;
  // A match at least this long cuts the next search short.
  uint32_t SatisfyLength = 4;
  // How many earlier positions one search may visit.
  uint32_t ChainBudget = 4;
  // A match at least this long is taken at once.
  uint32_t LazyCutoff = 4;
  // A length to beat this long already makes a search a quarter as long: a longer match
  // is then seldom found, and not worth a full walk at every position.
  uint32_t GoodLength = 6;
  // How far back a match of 3 bytes may lie that the search finds by its first 3 bytes
  // alone (0: none); whether it is taken depends on what it costs.
  uint32_t NearDistance = 0;
  // After this many literals in a row (0: never) every second position is only inserted,
  // not searched, as in random or compressed stretches, where a search almost never
  // finds a match; the first match found searches every position again.
  uint32_t SkipAfterLiterals = 0;
  // Whether the search may work harder once the input looks like text.
  bool text_adjustment = false;

  // The parameters of an option, applied over the neutral setting; doInvalid keeps the
  // neutral setting.
  static TDeflateHelper ForOption(TDeflationOption option);

  // For the rest of a stream that looks like text: doubles the match lengths that end a
  // search, visits a quarter more positions and looks for near matches of 3 bytes, which
  // pay in text, where literals are dear.
  void AdjustForText() {
    SatisfyLength *= 2;
    LazyCutoff *= 2;
    ChainBudget = ChainBudget * 5 / 4;
    if (NearDistance == 0) NearDistance = kTextNearDistance;
  }

  // For the rest of a stream whose bytes take nearly every value, where literals cost
  // about 8 bits each: looks for near matches of 3 bytes, which save some of them.
  void AdjustForDenseData() {
    if (NearDistance == 0) NearDistance = kTextNearDistance;
  }

  static constexpr uint32_t kTextNearDistance = 1024;
};

}  // namespace orv
