/*
 * Decides, one typed character at a time, whether the time field and the retention field take it.
 */
#include "setup/typed_characters.h"

namespace orv {
namespace {

constexpr char32_t kBackspace = 8;

bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

bool IsControl(char32_t c) {
  // Control characters are the C0 range below space, plus DEL and the C1 range from 0x7f to 0x9f.
  return c < U' ' || (c >= 0x7f && c < 0xa0);
}

}  // namespace

bool TimeFieldTakes(char32_t typed) {
  return IsDigit(typed) || typed == U':' || typed == kBackspace;
}

bool RetentionFieldTakes(char32_t typed) {
  return IsControl(typed) || IsDigit(typed) || typed == U'-' || typed == U'+';
}

}  // namespace orv
