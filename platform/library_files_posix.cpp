// The files the dynamic loader of Linux may read a library from before its own folders.
#include "platform/env.h"
#include "platform/path.h"
#include "platform/trusted_path.h"

namespace orv {

std::vector<std::string> LibraryFilesOf(const std::string& name) {
  if (name.find(kPathSeparator) != std::string::npos) return {name};
  Env* env = Env::Current();
  const std::string search = env->GetEnvVar("LD_LIBRARY_PATH");
  std::vector<std::string> files;
  if (search.empty()) return files;
  const std::string program_folder = HoldingFolder(env->ExecutablePath());
  // The loader splits the list at colons and semicolons.
  size_t start = 0;
  for (;;) {
    const size_t end = search.find_first_of(":;", start);
    std::string folder = search.substr(start, end == std::string::npos ? end : end - start);
    for (const std::string origin : {"${ORIGIN}", "$ORIGIN"}) {
      for (size_t at = folder.find(origin); at != std::string::npos;
           at = folder.find(origin, at + program_folder.size())) {
        folder.replace(at, origin.size(), program_folder);
      }
    }
    files.push_back(JoinPath(folder.empty() ? "." : folder, name));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return files;
}

}  // namespace orv
