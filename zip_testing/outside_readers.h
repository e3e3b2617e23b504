// Test support: checks an archive with readers nobody here wrote. On Linux three of them:
// "unzip -t", "7z t" and Python's zipfile (testzip() and a byte comparison of every
// member with the file it was made from), in outside_readers.cpp. On Windows, where a
// test under Wine starts no Linux program, zlib: the zlib-based verifier and every
// member inflated with zlib and compared with its file, in zlib_readers.cpp.
#pragma once

#include <string>
#include <vector>

namespace orv {

struct ArchiveMember {
  std::string name;    // the entry's name as text (a folder's ends in "/")
  std::string source;  // the file its contents must equal; empty for a folder
};

// Empty when the readers accept the archive and it holds exactly these members,
// in this order, with the contents of their sources; otherwise what went wrong. A
// member's name is taken from its Unicode path subfield when it has one.
std::string CheckWithReaders(const std::string& archive, const std::vector<ArchiveMember>& members);

// For an archive encrypted with password: empty when the reader tests and extracts it
// with the password, it holds exactly these members, in this order, with the contents
// of their sources, every member with data is encrypted with AES-256 and a wrong
// password fails the test; otherwise what went wrong. On Linux the reader is 7z (unzip
// and Python's zipfile read no AES); on Windows the zlib-based reader of
// zip/archive_verify.h, whose entries are compared byte for byte.
std::string CheckEncryptedWithReaders(const std::string& archive, const std::string& password,
                                      const std::vector<ArchiveMember>& members);

}  // namespace orv
