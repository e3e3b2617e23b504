// Text helpers: pure functions over ASCII text. Bytes outside ASCII letters are never
// changed, so UTF-8 and other encodings pass through as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The letter in lower case when it is an ASCII capital; any other byte as it is.
char LowerAscii(char c);
// The text with its ASCII letters in upper case; other bytes stay as they are.
std::string UpperAscii(std::string_view text);
// Equality ignoring the letter case of ASCII letters.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
// The text without leading and trailing blanks and control characters (every byte up to
// and including the space).
std::string TrimText(std::string_view text);
// The parts of a list whose items stand between separators, each trimmed as TrimText
// trims; parts left empty are dropped.
std::vector<std::string> SplitList(std::string_view text, char separator);
// The system's reason text of a failed operation without its trailing blanks, line
// breaks and periods, to stand inside a sentence.
std::string TrimSystemReason(std::string reason);

}  // namespace orv
