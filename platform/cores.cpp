#include "platform/cores.h"

#include <unistd.h>

namespace orv {

int OnlineCores() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : int(n);
}

}  // namespace orv
