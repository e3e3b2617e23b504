#include "restore/list_archives.h"

#include <algorithm>
#include <vector>

#include "platform/env.h"
#include "platform/text.h"
#include "restore/destination_archives.h"
#include "restore/progress.h"
#include "restore/restore_failure.h"
#include "settings/backup_settings.h"

namespace orv {
namespace {

std::string PaddedRight(const std::string& text, size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string PaddedLeft(const std::string& text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

void ListArchives(const RestorePlace& place, bool verify) {
  Env* env = Env::Current();
  const std::string& destination = place.plan.destination;
  if (destination == kInvalidSetting) {
    throw ERestoreFailure(std::string("the settings name no \"") + settings_key::kBackupDrive +
                          "\"; nothing was done");
  }
  if (!env->DirectoryExists(destination)) {
    throw ERestoreFailure("the destination " + EscapeControlCharacters(destination) +
                          " is not a folder; nothing was done");
  }
  const std::vector<ListedArchive> archives = ListDestinationArchives(destination);
  if (archives.empty()) {
    env->WriteToConsole("No archives in " + EscapeControlCharacters(destination) + ".\n");
    return;
  }
  size_t name_width = 0;
  size_t size_width = 0;
  for (const ListedArchive& archive : archives) {
    name_width = std::max(name_width, EscapeControlCharacters(archive.name).size());
    size_width = std::max(size_width, GroupedNumber(archive.size).size());
  }
  std::vector<std::string> failed;
  for (const ListedArchive& archive : archives) {
    std::string line = PaddedRight(EscapeControlCharacters(archive.name), name_width) + "  " +
                       PaddedRight(archive.backup_time.empty() ? "?" : archive.backup_time, 16) +
                       "  " + PaddedLeft(GroupedNumber(archive.size), size_width) + " bytes  " +
                       (archive.encrypted ? "encrypted    " : "not encrypted");
    if (verify) {
      Progress progress;
      progress.Line("Reading " + EscapeControlCharacters(archive.name) + " back...");
      const std::string problem = VerifyListedArchive(archive, place.password);
      line += problem.empty() ? "  verified" : "  NOT verified: " + problem;
      if (!problem.empty()) failed.push_back(EscapeControlCharacters(archive.name));
    } else if (!archive.problem.empty()) {
      line += "  unreadable: " + archive.problem;
    }
    env->WriteToConsole(line + "\n");
  }
  if (!failed.empty()) {
    std::string names;
    for (const std::string& name : failed) names += (names.empty() ? "" : ", ") + name;
    throw ERestoreFailure(std::to_string(failed.size()) +
                          " archive(s) did not pass verification: " + names +
                          "; nothing was changed");
  }
}

}  // namespace orv
