#include "zip/file_matcher.h"

#include <algorithm>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/text.h"

namespace orv {
namespace {

bool Listed(const FileInfo& entry, uint32_t attributes) {
  uint32_t restricted = entry.attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (restricted & ~attributes) == 0;
}

constexpr char kUnlistable[] = "the folder cannot be listed: ";
constexpr char kUnreadable[] = "its details cannot be read: ";

// One mask's search below the folder it names.
class Search {
 public:
  Search(std::string pattern, uint32_t attributes, bool recurse, std::vector<FoundEntry>* found,
         std::vector<LeftOutEntry>* left_out)
      : pattern_(std::move(pattern)),
        attributes_(attributes),
        recurse_(recurse),
        found_(found),
        left_out_(left_out) {}

  void Run(const std::string& folder, const std::string& folder_part) {
    Env* env = Env::Current();
    std::string path = PathFrom(folder, folder_part);
    if (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
    if (!env->DirectoryExists(path)) return;
    shown_ = path;
    std::string reason;
    base_ = env->OpenFolder(path, &reason);
    if (!base_ || !env->ResolvePathAt(*base_, "", &base_path_, &reason)) {
      LeaveOut(folder_part, kUnlistable + reason);
      return;
    }
    Walk(*base_, folder_part, "");
  }

 private:
  void Walk(Folder& folder, const std::string& prefix, const std::string& relative) {
    Env* env = Env::Current();
    std::vector<FileInfo> entries;
    std::vector<EntryFailure> failures;
    std::string reason;
    if (!env->ListFolder(folder, &entries, &failures, &reason)) {
      LeaveOut(prefix, kUnlistable + reason);
      return;
    }
    // An entry that cannot be examined may be a match, or a folder holding some.
    for (const EntryFailure& failure : failures)
      if (recurse_ || MatchesPattern(UpperAscii(failure.name), pattern_))
        LeaveOut(prefix + failure.name, kUnreadable + failure.reason);
    for (const FileInfo& entry : entries) {
      if (!Listed(entry, attributes_) || !MatchesPattern(UpperAscii(entry.name), pattern_))
        continue;
      FoundEntry match;
      match.relative = JoinPath(relative, entry.name);
      match.info = entry;
      if (entry.kind == FileKind::kLink && !FollowLink(folder, &match, &reason)) {
        LeaveOut(prefix + entry.name, reason);
        continue;
      }
      FileKind kind = match.info.kind;
      if (kind != FileKind::kRegular && kind != FileKind::kFolder) {
        LeaveOut(prefix + entry.name, NotRegularFileReason(kind));
        continue;
      }
      if (!Listed(match.info, attributes_)) continue;
      match.match = prefix + entry.name;
      if (kind == FileKind::kFolder) match.match += kPathSeparator;
      match.folder = base_path_;
      found_->push_back(std::move(match));
    }
    if (!recurse_) return;
    for (const FileInfo& entry : entries) {
      if (entry.kind != FileKind::kFolder || !Listed(entry, attributes_ | kAttrDirectory)) continue;
      std::string sub_prefix = prefix + entry.name + kPathSeparator;
      auto sub = env->OpenFolderAt(folder, entry.name, &reason);
      if (!sub) {
        LeaveOut(sub_prefix, kUnlistable + reason);
        continue;
      }
      Walk(*sub, sub_prefix, JoinPath(relative, entry.name));
    }
  }

  // A link stands for its target when that lies inside the folder the search began in:
  // match then names the target (relative and info) under the link's own name.
  bool FollowLink(Folder& folder, FoundEntry* match, std::string* why) {
    Env* env = Env::Current();
    std::string target, reason;
    if (!env->ResolvePathAt(folder, match->info.name, &target, &reason)) {
      *why = "a link whose target cannot be found: " + reason;
      return false;
    }
    std::string inside = WithTrailingSeparator(base_path_);
    if (target != base_path_ && target.compare(0, inside.size(), inside) != 0) {
      *why = "a link that points outside " + shown_;
      return false;
    }
    std::string relative = target == base_path_ ? std::string() : target.substr(inside.size());
    FileInfo info;
    if (!env->GetFileInfoAt(*base_, relative, &info, &reason)) {
      *why = kUnreadable + reason;
      return false;
    }
    uint32_t hidden = match->info.attributes & kAttrHidden;
    info.attributes = (info.attributes & ~kAttrHidden) | hidden;
    info.name = match->info.name;
    info.is_symlink = true;
    match->relative = relative;
    match->info = info;
    return true;
  }

  void LeaveOut(const std::string& match, const std::string& reason) {
    left_out_->push_back({match, reason});
  }

  std::string pattern_;
  uint32_t attributes_;
  bool recurse_;
  std::vector<FoundEntry>* found_;
  std::vector<LeftOutEntry>* left_out_;
  std::unique_ptr<Folder> base_;
  std::string base_path_;  // base_ resolved
  std::string shown_;      // the folder as the mask names it, made absolute
};

// Where paths have drive letters, a match without its drive or its UNC server and share:
// the file name is what follows the last separator or colon; in the folder part before
// it, a doubled separator makes everything up to the fourth separator the server and
// share (the whole folder part when there are fewer), and otherwise a colon ends the
// drive, with one separator after it.
std::string WithoutDrivePart(const std::string& match) {
  std::string path = match;
  std::replace(path.begin(), path.end(), '/', kPathSeparator);
  const size_t split = path.find_last_of(std::string(1, kPathSeparator) + ":");
  if (split == std::string::npos) return path;
  std::string folder = path.substr(0, split + 1);
  const std::string name = path.substr(split + 1);
  if (folder.find(std::string(2, kPathSeparator)) != std::string::npos) {
    size_t at = 0;
    for (int found = 0; found < 4 && at != std::string::npos; ++found) {
      at = folder.find(kPathSeparator, found == 0 ? 0 : at + 1);
    }
    folder.erase(0, at == std::string::npos ? folder.size() : at + 1);
  } else if (const size_t colon = folder.find(':'); colon != std::string::npos) {
    folder.erase(0, colon + 1);
    if (!folder.empty() && folder[0] == kPathSeparator) folder.erase(0, 1);
  }
  return folder + name;
}

}  // namespace

MaskKind KindOfMask(const std::string& mask) {
  if (kDriveLetters) {
    // A drive ("D:\Data", "D:a.txt") or a share ("\\srv\share") anywhere makes the mask
    // name its own place; a path that only starts at the current drive's root is taken
    // from the base directory, as the system would take it.
    if (mask.find(':') != std::string::npos || mask.find("\\\\") != std::string::npos)
      return MaskKind::kQualified;
    if (mask.find_first_of("\\/") != std::string::npos) return MaskKind::kRelative;
    return MaskKind::kPlain;
  }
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

void FindMatches(const std::string& folder, const std::string& mask, uint32_t attributes,
                 bool recurse, std::vector<FoundEntry>* found,
                 std::vector<LeftOutEntry>* left_out) {
  size_t split = mask.rfind(kPathSeparator);
  std::string folder_part = split == std::string::npos ? std::string() : mask.substr(0, split + 1);
  Search search{UpperAscii(mask.substr(folder_part.size())), attributes, recurse, found, left_out};
  search.Run(folder, folder_part);
}

std::string StoredNameOf(const std::string& match, TZipStoreOptions options) {
  std::string name = kDriveLetters ? WithoutDrivePart(match) : match;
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
  // The zip format separates folders with "/", whatever the system's separator is.
  std::replace(name.begin(), name.end(), kPathSeparator, '/');
  return name;
}

}  // namespace orv
