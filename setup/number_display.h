// The retention field's display format ",0;(,0)": digits in groups of three with the
// locale's thousands separator, a negative value in parentheses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// value in the display format.
std::string FormatShownNumber(int64_t value);

// The value of a shown text: separators and parentheses understood, a sign before the
// digits, anything unreadable (an empty text too) as 0; far too large values saturate.
int64_t ReadShownNumber(std::string_view shown);

}  // namespace orv
