// Small text rules the setup window applies to what the administrator types.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orv {

// A whole number in the signed 32-bit range: optional leading spaces, an optional sign,
// then decimal digits up to the end of the text. Anything else gives no value.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

}  // namespace orv
