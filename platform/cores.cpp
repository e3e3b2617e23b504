#include "platform/cores.h"

#include <thread>

namespace orv {

int OnlineCores() {
  const unsigned n = std::thread::hardware_concurrency();
  return n < 1 ? 1 : int(n);
}

}  // namespace orv
