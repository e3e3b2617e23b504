// Text at the boundary of the Win32 calls: the program holds UTF-8, the wide-character
// calls take and give UTF-16. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// text as UTF-16; false when it is not valid UTF-8.
bool WideFromUtf8(std::string_view text, std::wstring* wide);
// The UTF-8 form of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
// The system's words for a Win32 error code (GetLastError), in UTF-8, without the
// trailing line break and period; "error <code>" where the system has none.
std::string WindowsErrorReason(unsigned long code);

}  // namespace orv
