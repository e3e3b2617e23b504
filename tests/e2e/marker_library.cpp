// A shared library whose only work is to leave a mark when it is loaded: an empty file
// named after the library with ".loaded" appended, beside it. The attack tests point the
// console program at it to see whether the program ever loads it.
#include <dlfcn.h>

#include <fstream>
#include <string>

namespace {

__attribute__((constructor)) void LeaveMark() {
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&LeaveMark), &info) == 0 || !info.dli_fname) return;
  std::ofstream(std::string(info.dli_fname) + ".loaded");
}

}  // namespace
