// Archives written by the zip tool.
#include "platform/env.h"
#include "platform/test_attacker.h"
#include "zip_testing/tool_archive.h"

namespace orv {

bool WriteToolArchive(const std::string& folder, const std::string& archive,
                      const std::vector<std::string>& names, bool stored) {
  std::string command =
      "cd " + Quoted(folder) + " && zip -q " + (stored ? "-0 " : "") + Quoted(archive);
  for (const std::string& name : names) command += " " + Quoted(name);
  int code = -1;
  return Env::Default()->RunProcess({"/bin/sh", "-c", command}, &code) && code == 0;
}

}  // namespace orv
