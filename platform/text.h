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
// The text with every control character (bytes 0 to 31 and 127) written as "\xHH" in
// upper-case hexadecimal, so that a name shown in a log stays on its one line and cannot
// pose as another.
std::string EscapeControlCharacters(std::string_view text);
// The system's reason text of a failed operation without its trailing blanks, line
// breaks and periods, to stand inside a sentence.
std::string TrimSystemReason(std::string reason);
// The text on one line: each run of line breaks (CR and LF) becomes a single space
// where no space stands already, and the result is trimmed as TrimText trims. A
// server's message, which starts with and may hold line breaks, so fits in a sentence.
std::string OnOneLine(std::string_view text);

}  // namespace orv
