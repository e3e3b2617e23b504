#include "console/notice.h"

#include "console/run_log.h"

namespace orv {

void SendBuckslip(RunState& state) {
  (void)state;
  ConsoleLine("Buckslip NOT Sent.");
}

}  // namespace orv
