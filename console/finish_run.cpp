#include "console/finish_run.h"

#include <cstdlib>
#include <memory>

#include "console/notice.h"
#include "console/run_log.h"
#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_query.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/format_stamp.h"

namespace orv {
namespace {

// Writes every line of the log, each followed by CR LF, into a new LogFileName.
void SaveLog(const LogLines& log) {
  std::string contents;
  for (const std::string& line : log.Lines()) {
    contents += line;
    contents += "\r\n";
  }
  std::string reason;
  std::unique_ptr<File> file = Env::Current()->OpenFile(LogFileName, OpenMode::kCreate, &reason);
  if (!file) {
    ConsoleLine(std::string("### Could not create ") + LogFileName + ": " + reason);
    return;
  }
  if (file->Write(contents.data(), contents.size()) != contents.size()) {
    ConsoleLine(std::string("### Could not write ") + LogFileName + ".");
  }
}

std::string FailedCompletionMessage() {
  return "UNATTENDED BACKUP FAILED " + FormatStamp("mmmm d, yyyy. ") + "Please read " +
         LogFileName + ".\r\n\r\nTo change backup " + "parameters, do a manual backup.";
}

std::string SucceededCompletionMessage(const RunState& state) {
  return FormatStamp("mmmm d, yyyy") + " Data backup SUCCEEDED. " + "Backup file located at:\r\n" +
         "  " + state.DestinationPath + "\r\n\r\nTo change backup parameters (e.g. " +
         "who is notified, or backup destination) do a manual backup.";
}

[[noreturn]] void CountDownAndExit() {
  Env* env = Env::Current();
  env->SleepMs(100);
  ConsoleLine();
  ConsoleLine();
  ConsoleText("This window closes automatically.");
  env->SleepMs(3000);
  for (int i = 0; i < 30; ++i) {
    env->SleepMs(300);
    ConsoleText(">");
  }
  env->SleepMs(2000);
  env->ExitProcess(0);
  // ExitProcess does not return; should an environment break that promise, stop here.
  std::abort();
}

}  // namespace

void FinishRun(RunState& state, const RunEnding& ending) {
  Env* env = Env::Current();
  // Whatever fails in here, the run still ends through the countdown with exit code 0.
  try {
    if (env->FileExists(LogFileName)) env->DeleteFile(LogFileName);
    env->SleepMs(100);
    if (!ending.message.empty()) state.RunLog.Plain(ending.message);
    SaveLog(state.RunLog);
    state.RunLog.Release();

    if (ending.failed) {
      env->Beep();
      state.CompletionMessage = FailedCompletionMessage();
      ConsoleLine(std::string("### Read ") + LogFileName + ".");
      state.FailureFlag = true;
    } else {
      state.CompletionMessage = SucceededCompletionMessage(state);
    }

    if (!state.NotifyErrorsOnly || state.FailureFlag) SendBuckslip(state);
  } catch (const Error& error) {
    ConsoleLine(std::string("### ") + error.TypeName() + ": " + error.Message());
  } catch (const std::exception& error) {
    ConsoleLine(std::string("### Exception: ") + error.what());
  }
  state.NoticeQuery.reset();
  if (state.Connection) {
    try {
      state.Connection->CloseConnection();
    } catch (const std::exception&) {
      // The process ends in a moment; a connection that cannot close cleanly is dropped.
    }
    state.Connection.reset();
  }
  CountDownAndExit();
}

}  // namespace orv
