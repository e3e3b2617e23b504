// TFBBackupService: asks a Firebird server's service manager for a backup and lets the
// caller poll it.
//
// Use: set the properties, AttachServiceManager(), StartServiceAction(), then poll
// ServiceStillRunning() and ReadServiceLine(). The server turns its running flag off as
// soon as its backup work returns, while its last output lines - and the failure of a
// failed backup - may still wait; so keep calling ReadServiceLine() after the flag is
// off until it returns the empty text that ends the output. A backup that failed (for
// example "free disk space exhausted") surfaces as an EFBError raised by one of those
// calls: the server reports it as the failed status of the next query, not as a line.
// ReadServiceLine() returns "" for an empty answer while the service still runs, and
// "" for good once the output has ended (EndOfOutput() tells which).
//
// Errors: plain Error "Cann't perform operation - service is attached" / "... is not
// attached", "Server name missing", "Start parameters missing or incorrect", "Query
// parameters missing or incorrect", "Unexpected Output buffer value"; EFBError (message
// begins with CR) when the server refuses a call; the loader's errors ("Cannot load client
// DLL: " + name). After an EFBError the client is detached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fbaccess/connection_string.h"
#include "fbaccess/parameter_blocks.h"
#include "fbaccess/service_session.h"

namespace orv {

class TFBBackupService {
 public:
  // Detaches when destroyed while attached (errors swallowed).
  TFBBackupService() = default;

  // --- Settings --------------------------------------------------------------
  // Server, protocol, user name and password cannot change while attached.
  void SetServer(const std::string& server);
  void SetProtocol(TFBProtocol protocol);
  void SetUsername(const std::string& name);
  void SetPassword(const std::string& password);
  void SetClientLibrary(const std::string& name) { client_library_ = name; }
  // There is no login dialog: the setting is accepted and never prompts.
  void SetLoginPrompt(bool) {}
  // The database as the server names it (path or alias), sent unchanged.
  void SetDatabase(const std::string& database) { database_ = database; }
  // Backup files as paths on the server, each sent whole and as UTF-8 ("=", blanks and
  // non-ASCII letters are part of the path).
  void SetBackupFile(const std::vector<std::string>& files) { backup_files_ = files; }
  void SetVerbose(bool verbose) { verbose_ = verbose; }
  bool Active() const { return session_.Active(); }
  // The service manager name the client attaches to ("host/port:service_mgr").
  std::string ServiceManager() const { return ServiceManagerName(server_, protocol_); }

  // --- Operations --------------------------------------------------------------
  void AttachServiceManager();
  // Builds the backup request and sends it.
  void StartServiceAction();
  bool ServiceStillRunning();
  // The next output line, byte for byte; "" when the server had none ready or the
  // output has ended. Once ended, no more queries are sent until the next request.
  std::string ReadServiceLine();
  bool EndOfOutput() const { return session_.EndOfOutput(); }
  void DetachServiceManager();

  // The request StartServiceAction sends for the current settings.
  std::string BuildServiceRequest() const;

 private:
  std::string server_;
  TFBProtocol protocol_ = TFBProtocol::TCP;
  std::string username_;
  std::string password_;
  std::string client_library_;
  std::string database_;
  std::vector<std::string> backup_files_;
  bool verbose_ = false;

  std::string spb_;
  bool rebuild_spb_ = true;
  TFBServiceSession session_;
};

}  // namespace orv
