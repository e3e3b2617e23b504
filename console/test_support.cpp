#include "console/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "console/finish_run.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/path.h"
#include "settings/backup_settings.h"

namespace orv {
namespace {

// The stamp RunLog puts before a line: "[h:mm:ss.zzz am]: ".
const std::regex& StampPattern() {
  static const std::regex kStamp(R"(\[\d{1,2}:\d\d:\d\d\.\d\d\d [ap]m\]: )");
  return kStamp;
}

}  // namespace

int RunToExit(const std::function<void()>& code) {
  try {
    code();
  } catch (const ProcessExit& exit) {
    return exit.Code();
  }
  ADD_FAILURE() << "the run returned instead of ending the process";
  return -1;
}

bool RunStageToEnd(RunState& state, const std::function<StageResult()>& stage) {
  StageResult ending = stage();
  if (!ending) return true;
  EXPECT_EQ(RunToExit([&] { FinishRun(state, *ending); }), 0);
  return false;
}

CurrentFolder::CurrentFolder() : previous_(Env::Default()->CurrentDirectory()) {
  EXPECT_TRUE(Env::Default()->ChangeCurrentFolder(folder_.path()));
}

CurrentFolder::~CurrentFolder() {
  Env::Default()->ChangeCurrentFolder(previous_);
}

NamingPlan PlannedNaming(const std::string& mode, const std::string& limit) {
  BackupSettings settings = BackupSettings::ConsoleDefaults();
  settings.naming_mode = mode;
  settings.backup_limit_text = limit;
  settings.backup_limit = ParseSettingsNumber(limit).value_or(kDefaultBackupLimit);
  return PlanRun(settings).naming;
}

std::string BackupFileOf(const std::string& program_folder) {
  return JoinPath(JoinPath(program_folder, kBackupFolderName), BackupFileName);
}

std::map<std::string, std::string> StatusValues(const std::string& path) {
  std::map<std::string, std::string> values;
  std::string text = FileContents(path);
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    EXPECT_NE(equals, std::string::npos) << line;
    values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

std::vector<std::string> ReadCrLfLines(const std::string& path) {
  std::string contents;
  std::vector<std::string> lines;
  if (!Env::Default()->ReadFile(path, &contents)) {
    ADD_FAILURE() << "cannot read " << path;
    return lines;
  }
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << path << " does not end with CR LF";
      lines.push_back(contents.substr(start));
      break;
    }
    std::string line = contents.substr(start, end - start);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare LF inside " << path;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::string Unstamped(const std::string& line) {
  std::smatch match;
  if (std::regex_search(line, match, StampPattern(), std::regex_constants::match_continuous)) {
    return match.suffix().str();
  }
  return line;
}

std::vector<std::string> UnstampedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> texts;
  for (const std::string& line : lines) {
    std::smatch match;
    EXPECT_TRUE(
        std::regex_search(line, match, StampPattern(), std::regex_constants::match_continuous))
        << "no stamp: " << line;
    texts.push_back(match.empty() ? line : match.suffix().str());
  }
  return texts;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

ConsoleSettings CompleteConsoleSettings(const std::string& data_path,
                                        const std::string& destination) {
  namespace key = settings_key;
  return {{key::kHost, "127.0.0.1"},
          {key::kPort, "3050"},
          {key::kClientLibrary, "libfbclient.so.2"},
          {key::kDataPath, data_path},
          {key::kBackupDrive, destination},
          {key::kNamingMode, "Numbered"},
          {key::kBackupLimit, "3"},
          {key::kDocMan, "0"},
          {key::kManager, "ADMIN"},
          {key::kNotifyErrorsOnly, "0"}};
}

std::string ConsoleSettingsText(ConsoleSettings settings, const ConsoleSettings& changes) {
  for (const auto& [key, value] : changes) settings[key] = value;
  std::string text = std::string("[") + kSettingsSection + "]\r\n";
  for (const auto& [key, value] : settings) {
    if (value) text += key + "=" + *value + "\r\n";
  }
  return text;
}

int32_t BackupNumberIn(const std::string& settings_path) {
  return SettingsFile(settings_path).ReadNumber(kSettingsSection, settings_key::kBackupNumber, -99);
}

std::string DocumentsBeside(const std::string& database, const std::string& relative) {
  return std::filesystem::path(database).parent_path().string() + "/DOCMAN" +
         (relative.empty() ? "" : "/" + relative);
}

std::string WriteDocumentBeside(const std::string& database, const std::string& relative,
                                const std::string& contents) {
  const std::string path = DocumentsBeside(database, relative);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  EXPECT_TRUE(Env::Default()->WriteFileAtomic(path, contents));
  return path;
}

}  // namespace orv
