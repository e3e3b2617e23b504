/*
 * Adds a full stop unless the message is empty or ends in a byte at or below '.'.
 */
#include "setup/error_report_text.h"

namespace orv {

std::string WithFinalFullStop(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace orv
