/*
 * Converts between the program's UTF-8 and the UTF-16 of Win32. Each conversion calls the system
 * twice, first for the size and then to fill. Error codes become UTF-8 text through FormatMessageW
 * and the same conversion.
 */
#include "platform/windows_text.h"

#include <windows.h>

#include "platform/text.h"

namespace orv {

bool WideFromUtf8(std::string_view text, std::wstring* wide) {
  wide->clear();
  // A zero length would make the system call fail, so empty text returns early as valid.
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int count =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (count <= 0) return false;
  wide->resize(static_cast<size_t>(count));
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide->data(),
                               count) == count;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int count =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string text(static_cast<size_t>(count), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), count, nullptr, nullptr);
  return text;
}

std::string WindowsErrorReason(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string reason;
  if (length > 0 && buffer != nullptr) reason = Utf8FromWide(std::wstring_view(buffer, length));
  if (buffer != nullptr) ::LocalFree(buffer);
  reason = TrimSystemReason(reason);
  // When no text remains, code 5 gives "error 5".
  return reason.empty() ? "error " + std::to_string(code) : reason;
}

}  // namespace orv
