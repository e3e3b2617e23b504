#include "deflate/deflate_helper.h"

#include <algorithm>

namespace orv {

TDeflateHelper TDeflateHelper::ForOption(TDeflationOption option) {
  TDeflateHelper h;
  switch (option) {
    case doNormal:
      h.lazy = true;
      h.SatisfyLength = 16;
      h.ChainBudget = 32;
      h.LazyCutoff = 24;
      h.text_adjustment = true;
      break;
    case doMaximum:
      h.lazy = true;
      h.SatisfyLength = 64;
      h.ChainBudget = 4096;
      h.LazyCutoff = 258;
      break;
    case doFast:
      h.SatisfyLength = 4;
      h.ChainBudget = 32;
      break;
    case doSuperFast:
      h.SatisfyLength = 4;
      h.ChainBudget = 4;
      break;
    case doInvalid:
      break;
  }
  if (!h.lazy) h.LazyCutoff = 4;
  h.SatisfyLength = std::max(h.SatisfyLength, 4u);
  h.ChainBudget = std::max(h.ChainBudget, 4u);
  h.LazyCutoff = std::max(h.LazyCutoff, 4u);
  return h;
}
}  // namespace orv
