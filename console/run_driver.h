// The unattended run: reads and checks the settings, connects to the application
// database, runs the stages in order, writes the archive counter back and ends through
// FinishRun. Every way out, normal or not, goes through FinishRun.
#pragma once

#include <string>

#include "console/run_state.h"

namespace orv {

// Runs the whole backup with a fresh state. Never returns.
[[noreturn]] void RunUnattendedBackup(RunState& state);

// Whether host names this machine: "LOCALHOST" in any letter case, the loopback
// addresses "127.0.0.1" and "::1", or this machine's own host name.
bool IsLocalHost(const std::string& host);

// Sets HostQualifiedPath and DocumentsFolder from Host and DataPath: on a local host the
// documents folder is the "DOCMAN" folder beside the database file. For another host the
// path is qualified with the host name, which names no folder here, so no documents are
// found.
void DeriveDocumentsFolder(RunState& state);

}  // namespace orv
