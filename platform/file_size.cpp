/*
 * Size from the current Env's file information, or 0 when that lookup fails.
 */
#include "platform/file_size.h"

#include "platform/env.h"

namespace orv {

int64_t GetFileSize64(const std::string& path) {
  FileInfo info;
  if (!Env::Current()->GetFileInfo(path, &info)) return 0;
  return info.size;
}

}  // namespace orv
