#include "setup/win32_folder_browser.h"

#include <shlobj.h>

#include "platform/windows_text.h"

namespace orv {

std::string BrowseForFolder(HWND owner, const std::string& title) {
  std::wstring wide_title;
  WideFromUtf8(title, &wide_title);
  // One buffer of MAX_PATH + 1 characters takes the display name and then the path.
  wchar_t buffer[MAX_PATH + 1] = {};
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;
  info.pszDisplayName = buffer;
  info.lpszTitle = wide_title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // The new dialog style needs the apartment model of the shell's objects.
  const HRESULT initialized = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::string chosen;
  if (PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&info)) {
    if (::SHGetPathFromIDListW(item, buffer)) chosen = Utf8FromWide(buffer);
    ::CoTaskMemFree(item);
  }
  if (SUCCEEDED(initialized)) ::CoUninitialize();
  return chosen;
}

}  // namespace orv
