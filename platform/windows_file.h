// An open file on Win32: a handle opened through the wide-character calls. The start of
// the Windows implementation of Env; Windows only.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"

namespace orv {

// Opens the regular file at path (UTF-8) as Env::OpenFile promises: a final link (a
// reparse point) is not followed but refused, as is anything but a regular file, with
// NotRegularFileReason. Every open shares reading, writing and deleting with others, so
// that a file may be renamed or deleted while it is open, as on POSIX. nullptr with the
// system's reason otherwise.
std::unique_ptr<File> OpenWindowsFile(const std::string& path, OpenMode mode,
                                      std::string* reason = nullptr);

// As OpenWindowsFile, for reading, but a final link is followed to the file it leads to.
std::unique_ptr<File> OpenWindowsFileFollowingLinks(const std::string& path,
                                                    std::string* reason = nullptr);

// The open file of a handle (a HANDLE) that the caller opened on a regular file; the file
// owns the handle and closes it.
std::unique_ptr<File> WindowsFileFromHandle(void* handle);

}  // namespace orv
