/*
 * Maps a deflate option to match-search settings and to the zip header's flag bits for it.
 */
#include "zip/deflate_helper.h"

#include <algorithm>

namespace orv {

TDeflateHelper TDeflateHelper::ForOption(TDeflationOption option) {
  TDeflateHelper h;
  switch (option) {
    case doNormal:
      h.lazy = true;
      h.satisfyLength = 16;
      h.chainBudget = 32;
      h.lazyCutoff = 24;
      h.textAdjustment = true;
      break;
    case doMaximum:
      h.lazy = true;
      h.satisfyLength = 64;
      h.chainBudget = 4096;
      h.lazyCutoff = 258;
      break;
    case doFast:
      h.satisfyLength = 4;
      h.chainBudget = 32;
      break;
    case doSuperFast:
      h.satisfyLength = 4;
      h.chainBudget = 4;
      break;
    case doInvalid:
      break;
  }
  // Without lazy matching the cutoff is unused and drops to 4; the floors below then keep every
  // setting at 4 or more, even for doInvalid, which sets nothing.
  if (!h.lazy) h.lazyCutoff = 4;
  h.satisfyLength = std::max(h.satisfyLength, 4u);
  h.chainBudget = std::max(h.chainBudget, 4u);
  h.lazyCutoff = std::max(h.lazyCutoff, 4u);
  return h;
}

// These are bits 1 and 2 of the zip general-purpose flag; doNormal and any other option leave both
// clear.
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
