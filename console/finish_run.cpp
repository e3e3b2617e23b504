#include "console/finish_run.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "console/log_file.h"
#include "console/notice.h"
#include "console/pauses.h"
#include "console/run_connection.h"
#include "console/run_log.h"
#include "console/run_status.h"
#include "console/unless_stopped.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/format_stamp.h"

namespace orv {
namespace {

// The notice's text followed by the run's warnings, each after an empty line.
std::string WithWarnings(std::string message, const RunState& state) {
  for (const std::string& warning : state.NoticeWarnings) message += "\r\n\r\n" + warning;
  return message;
}

// The failure wording, then the log's failure lines and the final message, so that the
// notice says why without the log at hand.
std::string FailedCompletionMessage(const RunState& state, const RunEnding& ending) {
  std::string message = "UNATTENDED BACKUP FAILED " + FormatStamp("mmmm d, yyyy. ") +
                        "Please read " + LogFileName + ".\r\n\r\nTo change backup " +
                        "parameters, do a manual backup.";
  std::string reasons;
  for (const std::string& line : state.RunLog.FailureLines()) reasons += "\r\n" + line;
  if (!ending.message.empty()) reasons += "\r\n" + ending.message;
  if (!reasons.empty()) message += "\r\n" + reasons;
  return WithWarnings(message, state);
}

std::string SucceededCompletionMessage(const RunState& state) {
  return WithWarnings(FormatStamp("mmmm d, yyyy") + " Data backup SUCCEEDED. " +
                          "Backup file located at:\r\n" + "  " + state.DestinationPath +
                          "\r\n\r\nTo change backup parameters (e.g. " +
                          "who is notified, or backup destination) do a manual backup.",
                      state);
}

[[noreturn]] void CountDownAndExit(RunState& state) {
  Env* env = Env::Current();
  env->SleepMs(kStepPauseMs);
  ConsoleLine();
  ConsoleLine();
  ConsoleText("This window closes automatically.");
  env->SleepMs(kCountdownStartMs);
  for (int i = 0; i < kCountdownTicks; ++i) {
    env->SleepMs(kCountdownTickMs);
    ConsoleText(">");
  }
  env->SleepMs(kCountdownEndMs);
  state.RunLock.reset();
  env->ExitProcess(0);
  // ExitProcess does not return; should an environment break that promise, stop here.
  std::abort();
}

// Sends the notice when the settings ask for it and logs what became of it, so the log
// never claims a notice that was not stored.
void LogNotice(RunState& state) {
  if (state.Plan.notify_errors_only && !state.FailureFlag) {
    state.RunLog.Stamped("No completion message: errors only.");
    return;
  }
  // A run that failed before it reached the database still tells the administrator, when
  // the settings say where the database is and whom to tell.
  if (state.FailureFlag && MayConnectForFailureNotice(state)) {
    state.RunLog.Stamped("Connecting to database to store the failure notice.");
    std::string not_connected;
    if (OpenRunConnection(state, &not_connected) == ConnectOutcome::kFailed) {
      state.RunLog.Stamped("### Completion message NOT sent: " +
                           NoticeNotSent("could not connect to database: " + not_connected));
      return;
    }
  }
  // A database that stopped answering must not hold the run's end: the notice is given
  // up once the run must stop and the grace has passed.
  auto reason = std::make_shared<std::string>();
  RunState* run = &state;
  if (!CallUnlessStopped([run, reason] { *reason = SendBuckslip(*run); })) {
    state.NoticeAbandoned = true;
    *reason = "the database did not answer in time";
  }
  const std::string not_sent = *reason;
  if (not_sent.empty()) {
    state.RunLog.Stamped("Completion message sent to " + state.Plan.notify_user + " via Buckslip.");
  } else {
    state.RunLog.Stamped("### Completion message NOT sent: " + not_sent);
  }
}

}  // namespace

void FinishRun(RunState& state, const RunEnding& ending) {
  Env* env = Env::Current();
  // Whatever fails in here, the run still ends through the countdown with exit code 0.
  try {
    env->SleepMs(kStepPauseMs);
    if (ending.failed) {
      env->Beep();
      state.CompletionMessage = FailedCompletionMessage(state, ending);
      state.FailureFlag = true;
    } else {
      state.CompletionMessage = SucceededCompletionMessage(state);
    }
    LogNotice(state);
    if (ending.stamped) {
      state.RunLog.Stamped(ending.message);
    } else if (!ending.message.empty()) {
      state.RunLog.Plain(ending.message);
    }

    std::string reason;
    const bool saved = SaveLogFile(state.RunLog, &reason);
    state.RunLog.Release();
    if (!saved) ConsoleLine(std::string("### Could not write ") + LogFileName + ": " + reason);
    if (saved && ending.failed) ConsoleLine(std::string("### Read ") + LogFileName + ".");
    if (!ReportRunOutcome(state, ending, &reason)) {
      ConsoleLine(std::string("### Could not write ") + StatusFileName + ": " + reason);
    }
  } catch (const std::exception& error) {
    ConsoleLine("### " + DescribeError(error));
  }
  // A notice left waiting for the database still uses the connection: it goes with the
  // process.
  if (!state.NoticeAbandoned) {
    state.NoticeQuery.reset();
    if (std::shared_ptr<TFBConnection> connection = std::move(state.Connection)) {
      try {
        CallUnlessStopped([connection] { connection->CloseConnection(); });
      } catch (const std::exception&) {
        // The process ends in a moment; a connection that cannot close cleanly is dropped.
      }
    }
  }
  CountDownAndExit(state);
}

}  // namespace orv
