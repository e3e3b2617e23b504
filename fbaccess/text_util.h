// Small text helpers of the access layer.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// text without leading and trailing blanks and control characters (as "trimmed").
std::string TrimText(std::string_view text);
// text with ASCII letters in upper case.
std::string UpperText(std::string_view text);
// Equality ignoring the letter case of ASCII letters.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace orv
