// The shell's folder browser for the backup destination. Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace orv {

// Asks for a folder in the whole desktop tree with title as the browser's text. The
// chosen folder's path; empty when the user cancelled or the item has no path.
std::string BrowseForFolder(HWND owner, const std::string& title);

}  // namespace orv
