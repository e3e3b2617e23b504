// The archive's password, read from the file that "Backup Password File" names: only a
// file the administrators alone may read and change is read, and its first line (less
// its line end) is the password. The password itself goes nowhere but into RunState:
// no line of the log, the status file or the system log holds it.
#pragma once

#include <optional>
#include <string>

#include "console/run_ending.h"
#include "console/run_state.h"

namespace orv {

// The password in the file at path, read only when the administrators alone may read and
// change it (UnsafeSecretPlaceOf); nothing otherwise, with why in *failure, a sentence:
// "Password file not found: <path>.", "Unsafe permissions: <path> (<owner>, <what is
// wrong>).", "Password file cannot be read: <path>: <reason>." or "Password file is
// empty: <path>.".
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string* failure);

// With a password file in the plan, puts the password into state.ArchivePassword, or
// ends the run: "### Abnormal Termination. Password file not found: <path>.", "...
// Unsafe permissions: <path> (<owner>, <what is wrong>).", "... Password file cannot be
// read: <path>: <reason>." or "... Password file is empty: <path>.". Without one, the
// archive is not encrypted and nothing happens.
StageResult ReadArchivePassword(RunState& state);

// The password of a password file's contents: its first line, without the CR or LF that
// end it.
std::string PasswordOfFileContents(const std::string& contents);

}  // namespace orv
