#include "deflate/deflate_helper.h"

#include <algorithm>

namespace orv {

TDeflateHelper TDeflateHelper::ForOption(TDeflationOption option) {
  TDeflateHelper h;
  switch (option) {
    case doNormal:
      h.lazy = true;
      h.SatisfyLength = 128;
      h.ChainBudget = 64;
      h.LazyCutoff = 128;
      h.GoodLength = 6;
      h.SkipAfterLiterals = 256;
      h.text_adjustment = true;
      break;
    case doMaximum:
      h.lazy = true;
      h.SatisfyLength = 258;
      h.ChainBudget = 4096;
      h.LazyCutoff = 258;
      h.GoodLength = 32;
      h.NearDistance = 4096;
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
