#include "console/run_connection.h"

#include <memory>

#include "console/database_accounts.h"
#include "console/unless_stopped.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/env.h"
#include "platform/error.h"
#include "settings/backup_settings.h"

namespace orv {

ConnectOutcome OpenRunConnection(RunState& state, std::string* reason) {
  state.Connection = std::make_shared<TFBConnection>();
  state.NoticeQuery = std::make_shared<TFBQuery>();
  TFBConnection& connection = *state.Connection;
  try {
    connection.SetServer(state.Plan.host + "/" + state.Plan.port);
    connection.SetDatabase(state.Plan.data_path);
    connection.SetClientLibrary(state.Plan.client_library);
    connection.SetUsername(DatabaseUserName);
    connection.SetPassword(DatabasePassword);
    connection.SetLoginPrompt(false);
    // A server that takes the connection but never answers would hold the run for good.
    std::shared_ptr<TFBConnection> held = state.Connection;
    if (!CallUnlessStopped([held] { held->OpenConnection(); })) {
      state.Connection.reset();
      state.NoticeQuery.reset();
      return ConnectOutcome::kStopped;
    }
  } catch (const Error& error) {
    *reason = DescribeError(error);
    return ConnectOutcome::kFailed;
  }
  return ConnectOutcome::kOpened;
}

bool MayConnectForFailureNotice(const RunState& state) {
  return state.SettingsRead && state.ClientLibraryTrusted && !state.Connection &&
         state.Plan.host != kInvalidSetting && !state.Plan.data_path.empty() &&
         !state.Plan.notify_user.empty() && !Env::Current()->StopRequested();
}

}  // namespace orv
