// The size of a file as the copy stage and the archive checks need it.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

// Size in bytes of a file (relative names lie in the current directory); 0 when there
// is no such file.
int64_t GetFileSize64(const std::string& path);

}  // namespace orv
