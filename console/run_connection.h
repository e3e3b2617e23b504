// The run's one connection to the application database.
#pragma once

#include <string>

#include "console/run_state.h"

namespace orv {

enum class ConnectOutcome { kOpened, kStopped, kFailed };

// Makes the run's Connection and NoticeQuery and opens the connection the plan names,
// with the run's account and no prompt. A server that takes the connection but never
// answers is given up once the run must stop: kStopped, with both released. kFailed with
// the error's description in *reason when the server or the client library refuses.
ConnectOutcome OpenRunConnection(RunState& state, std::string* reason);

// Whether a run that failed before it connected may still connect, only to store its
// failure notice: the settings were read and name a database and a user to notify, the
// client library the plan names passed the check of who may change it, and no stop is
// asked for (a run told to stop ends without a new wait).
bool MayConnectForFailureNotice(const RunState& state);

}  // namespace orv
