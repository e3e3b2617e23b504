// Test support: checks an archive with three readers nobody here wrote: "unzip -t",
// "7z t" and Python's zipfile (testzip() and a byte comparison of every member with
// the file it was made from).
#pragma once

#include <string>
#include <vector>

namespace orv {

struct ArchiveMember {
  std::string name;    // the entry's name as text (a folder's ends in "/")
  std::string source;  // the file its contents must equal; empty for a folder
};

// Empty when all three readers accept the archive and it holds exactly these members,
// in this order, with the contents of their sources; otherwise what went wrong. A
// member's name is taken from its Unicode path subfield when it has one.
std::string CheckWithReaders(const std::string& archive, const std::vector<ArchiveMember>& members);

}  // namespace orv
