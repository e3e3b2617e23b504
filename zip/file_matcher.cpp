#include "zip/file_matcher.h"

#include "platform/env.h"
#include "platform/text.h"

namespace orv {
namespace {

bool Listed(const FileInfo& entry, uint32_t attributes) {
  uint32_t restricted = entry.attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (restricted & ~attributes) == 0;
}

}  // namespace

MaskKind KindOfMask(const std::string& mask) {
  if (!mask.empty() && mask[0] == kPathSeparator) return MaskKind::kQualified;
  if (mask.find(kPathSeparator) != std::string::npos) return MaskKind::kRelative;
  return MaskKind::kPlain;
}

bool IsWildMask(const std::string& mask) {
  return mask.find_first_of("*?") != std::string::npos;
}

std::vector<std::string> SplitMaskList(const std::string& masks) {
  return SplitList(masks, ';');
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  if (pattern == "*" || pattern == "*.*") return true;
  // Greedy matching with one back-tracking point: the last "*" seen.
  size_t n = 0, p = 0;
  size_t star = std::string::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void FindMatches(const std::string& mask, uint32_t attributes, bool recurse,
                 std::vector<std::string>* matches) {
  size_t split = mask.rfind(kPathSeparator);
  std::string folder = split == std::string::npos ? std::string() : mask.substr(0, split + 1);
  std::string given_pattern = mask.substr(folder.size());
  std::string pattern = UpperAscii(given_pattern);

  std::vector<FileInfo> entries;
  if (!Env::Current()->ListDirectory(folder, &entries)) return;
  for (const FileInfo& entry : entries) {
    if (!Listed(entry, attributes) || !MatchesPattern(UpperAscii(entry.name), pattern)) continue;
    std::string match = folder + entry.name;
    if (entry.attributes & kAttrDirectory) match += kPathSeparator;
    matches->push_back(std::move(match));
  }
  if (!recurse) return;
  for (const FileInfo& entry : entries) {
    if (!(entry.attributes & kAttrDirectory) || entry.is_symlink ||
        !Listed(entry, attributes | kAttrDirectory))
      continue;
    FindMatches(folder + entry.name + kPathSeparator + given_pattern, attributes, true, matches);
  }
}

std::string StoredNameOf(const std::string& match, TZipStoreOptions options) {
  std::string name = match;
  // The counterpart of a drive: an absolute path is stored from below its root.
  size_t leading = name.find_first_not_of(kPathSeparator);
  name.erase(0, leading == std::string::npos ? name.size() : leading);
  if (options & soStripPath) {
    bool folder = !name.empty() && name.back() == kPathSeparator;
    std::string body = folder ? name.substr(0, name.size() - 1) : name;
    size_t last = body.rfind(kPathSeparator);
    name = (last == std::string::npos ? body : body.substr(last + 1)) +
           (folder ? std::string(1, kPathSeparator) : std::string());
  }
  if (options & soRemoveDots) {
    static const std::string kUp = std::string("..") + kPathSeparator;
    while (name.compare(0, kUp.size(), kUp) == 0) name.erase(0, kUp.size());
  }
  return name;
}

}  // namespace orv
