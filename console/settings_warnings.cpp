#include "console/settings_warnings.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

#include "console/run_stop.h"
#include "console/run_warning.h"
#include "console/unless_stopped.h"
#include "fbaccess/application_users.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/error.h"
#include "platform/text.h"
#include "settings/backup_settings.h"

namespace orv {
namespace {

std::string Quoted(std::string_view text) {
  return "\"" + EscapeControlCharacters(text) + "\"";
}

// Where in the file a key was looked for: [Console Backup] of ORV_ConsoleBackup.ini.
std::string SectionOfFile() {
  return std::string("[") + kSettingsSection + "] of " + kSettingsFileName;
}

// The names the run gives its archive when the mode does not select dated names.
std::string NamesUsed(const NamingPlan& naming) {
  assert(naming.scheme != NamingScheme::kDated);
  if (naming.scheme == NamingScheme::kFixed) {
    return std::string("the fixed name ") + ArchiveName + " is used";
  }
  if (naming.limit == 1) return "the numbered name " + NumberedArchiveName(1) + " is used";
  return "numbered names " + NumberedArchiveName(1) + " to " + NumberedArchiveName(naming.limit) +
         " are used";
}

}  // namespace

void WarnOfSettings(RunState& state) {
  const RunPlan& plan = state.Plan;
  for (const std::string& key : plan.unknown_keys) {
    LogWarning(state, "Unknown key " + Quoted(key) + " in " + SectionOfFile() + " is ignored.");
  }
  if (plan.more_unknown_keys > 0) {
    LogWarning(state, std::to_string(plan.more_unknown_keys) + " more unknown key(s) in " +
                          SectionOfFile() + " are ignored.");
  }
  if (!plan.naming.mode_known) {
    LogWarning(state, Quoted(settings_key::kNamingMode) + " of " + Quoted(plan.naming.mode_text) +
                          " is not " + kDatedNamingMode + ", " + kNumberedNamingMode + " or " +
                          kFixedNamingMode + ": " + NamesUsed(plan.naming) + ".");
  }
}

std::string MissingDestinationLine(const RunPlan& plan) {
  const std::string key = Quoted(settings_key::kBackupDrive);
  const std::string section = std::string("[") + kSettingsSection + "]";
  if (plan.destination_missing) return "### " + key + " is missing from " + section + ".";
  return "### " + key + " in " + section + " holds " + kInvalidSetting + ".";
}

StageResult WarnOfUnlistedNotifyUser(RunState& state) {
  const std::string& user = state.Plan.notify_user;
  const std::string manager = Quoted(settings_key::kManager) + " " + Quoted(user);
  // The query may be left waiting for the server: it holds what it uses.
  auto users = std::make_shared<std::vector<std::string>>();
  auto query = std::make_shared<TFBQuery>();
  std::shared_ptr<TFBConnection> connection = state.Connection;
  assert(connection);
  try {
    const bool returned = CallUnlessStopped([users, query, connection] {
      query->SetConnection(connection.get());
      ListApplicationUsers(*query, [&users](const std::string& name) { users->push_back(name); });
    });
    if (!returned) {
      state.Connection.reset();
      state.NoticeQuery.reset();
      return StopEnding(state);
    }
  } catch (const std::exception& error) {
    if (auto stop = StopEnding(state)) return stop;
    LogWarning(state, "The application's users could not be listed, so " + manager +
                          " was not looked for among them: " + OnOneLine(DescribeError(error)) +
                          ".");
    return std::nullopt;
  }
  if (std::find(users->begin(), users->end(), user) != users->end()) return std::nullopt;
  // The setup window would show a name that differs only in letter case as the user it
  // lists, but the notice is addressed to the name as written.
  auto same_but_case = std::find_if(users->begin(), users->end(), [&user](const std::string& name) {
    return SameTextIgnoringCase(name, user);
  });
  if (same_but_case != users->end()) {
    LogWarning(state, manager +
                          " is not among the application's users as the setup window "
                          "lists them, which spell it " +
                          Quoted(*same_but_case) + ": the notice goes to " + Quoted(user) + ".");
    return std::nullopt;
  }
  LogWarning(state, manager +
                        " is not among the application's users that the setup window lists: "
                        "the notice goes to a user who may never read it.");
  return std::nullopt;
}

}  // namespace orv
