// The files the Windows loader may read a library from: WindowsEnv::LoadSharedLibrary
// loads a path with the altered search order and a bare name from the program's folder
// and then the system folder, never from the current folder or the PATH.
#include <windows.h>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/trusted_path.h"
#include "platform/windows_text.h"

namespace orv {

std::vector<std::string> LibraryFilesOf(const std::string& name) {
  if (name.find_first_of("\\/") != std::string::npos || IsAbsolutePath(name)) return {name};
  std::vector<std::string> files = {
      JoinPath(HoldingFolder(Env::Current()->ExecutablePath()), name)};
  wchar_t system[MAX_PATH + 1];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH + 1);
  if (length > 0 && length <= MAX_PATH) {
    files.push_back(JoinPath(Utf8FromWide(std::wstring_view(system, length)), name));
  }
  return files;
}

}  // namespace orv
