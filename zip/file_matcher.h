// Finding the files and folders a mask names, and the names they are stored under.
//
// A mask is a path whose last part may hold the wildcards "*" and "?"; several masks
// can be given as one text separated by ";". Matching ignores ASCII letter case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"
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

// A file or folder a mask matches.
struct FoundEntry {
  std::string match;     // the mask's folder part + the name as found (+ "/" for a folder)
  std::string folder;    // the resolved path of the folder the search began in
  std::string relative;  // where the entry is read from, below folder: for a link, its target
  FileInfo info;         // the entry (for a link, its target under the link's name)
};

// A match that cannot be archived, or a folder whose matches cannot be found.
struct LeftOutEntry {
  std::string match;   // as FoundEntry::match
  std::string reason;  // why, in words for the log
};

// Appends the matches of one mask to *found: the folder's own matching entries in
// listing order, then, with recurse, the matches in each subfolder, depth first. A mask
// without a leading "/" is read below folder (an absolute path); its matches keep the
// mask's own folder part, relative as given.
// attributes says which hidden (2), system (4) and folder (16) entries count. Folders
// are walked through open folder handles, so the depth of a tree does not matter.
// What cannot be archived goes to *left_out with its reason instead:
//  - anything neither a regular file nor a folder (named pipes, sockets, devices);
//  - a symbolic link whose target does not lie inside the folder the search began in
//    (links into it stand for their target; links to folders are never searched);
//  - an entry whose details cannot be read, a folder that cannot be listed.
// A mask whose folder does not exist matches nothing.
void FindMatches(const std::string& folder, const std::string& mask, uint32_t attributes,
                 bool recurse, std::vector<FoundEntry>* found, std::vector<LeftOutEntry>* left_out);

// The name a match is stored under: without the leading "/" of an absolute path,
// then shortened as soStripPath and soRemoveDots ask.
std::string StoredNameOf(const std::string& match, TZipStoreOptions options);

}  // namespace orv
