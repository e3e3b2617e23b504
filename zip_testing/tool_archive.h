// Test support: archives that a run finds already made, written by a zip writer nobody
// here wrote. On Linux the zip tool writes them (tool_archive_posix.cpp); on Windows,
// where a test under Wine starts no Linux program, they are laid out as the zip tool
// lays them out (local headers, central directory, end record) around data deflated by
// zlib (tool_archive_windows.cpp).
#pragma once

#include <string>
#include <vector>

namespace orv {

// Writes the archive named archive in folder, of the files of folder named in names, in
// that order, deflated or stored; true when it was written.
bool WriteToolArchive(const std::string& folder, const std::string& archive,
                      const std::vector<std::string>& names, bool stored);

}  // namespace orv
