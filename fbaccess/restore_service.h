// TFBRestoreService: asks a Firebird server's service manager to restore a backup file
// into a new database, and lets the caller poll it until it ends.
//
// Use: set the properties, AttachServiceManager(), StartServiceAction(), then poll
// ServiceStillRunning() and ReadServiceLine() as with TFBBackupService: once the running
// flag is off, read lines until the empty one that ends the output, then ask once more
// whether it runs, for the server hands a failed restore over as the failed status of
// the next query. The new database is only created, never replaces a file: a name
// already taken fails the restore.
//
// Errors: plain Error "Cann't perform operation - service is attached" / "... is not
// attached", "Start parameters missing or incorrect"; EFBError when the server refuses
// a call or the restore fails; the loader's errors. After an EFBError the client is
// detached.
#pragma once

#include <string>

#include "fbaccess/service_session.h"

namespace orv {

// The restore request: isc_action_svc_restore; the backup file (isc_spb_bkp_file) and
// the new database (isc_spb_dbname), each with a 16-bit length and sent whole; the
// options (isc_spb_options, 32 bits) isc_spb_res_create; isc_spb_verbose when verbose.
// Raises "Start parameters missing or incorrect" for an empty or over-long name.
std::string BuildRestoreRequest(const std::string& backup_file, const std::string& database,
                                bool verbose);

class TFBRestoreService {
 public:
  // Detaches when destroyed while attached (errors swallowed).
  TFBRestoreService() = default;

  // "host/port" of the server, over TCP.
  void SetServer(const std::string& server) { server_ = server; }
  void SetUsername(const std::string& name) { username_ = name; }
  void SetPassword(const std::string& password) { password_ = password; }
  void SetClientLibrary(const std::string& name) { client_library_ = name; }
  // Paths on the server's machine, taken as UTF-8.
  void SetBackupFile(const std::string& file) { backup_file_ = file; }
  void SetDatabase(const std::string& database) { database_ = database; }
  void SetVerbose(bool verbose) { verbose_ = verbose; }
  bool Active() const { return session_.Active(); }

  void AttachServiceManager();
  void StartServiceAction();
  bool ServiceStillRunning();
  // The next output line; "" when none was ready or the output has ended (EndOfOutput).
  std::string ReadServiceLine();
  bool EndOfOutput() const { return session_.EndOfOutput(); }
  void DetachServiceManager();

 private:
  std::string server_;
  std::string username_;
  std::string password_;
  std::string client_library_;
  std::string backup_file_;
  std::string database_;
  bool verbose_ = false;

  TFBServiceSession session_;
};

}  // namespace orv
