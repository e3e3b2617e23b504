// Finding the files and folders a mask names, and the names they are stored under.
//
// A mask is a path whose last part may hold the wildcards "*" and "?"; several masks
// can be given as one text separated by ";". Matching ignores ASCII letter case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip/zip_options.h"

namespace orv {

enum class MaskKind {
  kPlain,      // a bare name: searched in the base directory
  kRelative,   // a path relative to the base directory
  kQualified,  // an absolute path
};

MaskKind KindOfMask(const std::string& mask);
bool IsWildMask(const std::string& mask);

// The masks of a ";" list, each trimmed of spaces and control characters.
std::vector<std::string> SplitMaskList(const std::string& masks);

// Whether a name matches a pattern, both already upper-cased: "*" and "*.*" match
// every name, "?" stands for one character and "*" for any run of them.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// Appends the matches of one mask to *matches: the folder's own matching entries in
// listing order (a folder with "/" appended), then, with recurse, the matches in each
// subfolder, depth first. attributes says which hidden (2), system (4) and folder
// (16) entries count. Symbolic links to folders are matched but never descended into.
void FindMatches(const std::string& mask, uint32_t attributes, bool recurse,
                 std::vector<std::string>* matches);

// The name a match is stored under: without the leading "/" of an absolute path,
// then shortened as soStripPath and soRemoveDots ask.
std::string StoredNameOf(const std::string& match, TZipStoreOptions options);

}  // namespace orv
