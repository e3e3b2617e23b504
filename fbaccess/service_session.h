// TFBServiceSession: one attachment to a Firebird server's service manager, the part
// that the backup and the restore clients share: attach, start one action, poll its
// running flag and its output lines, detach.
//
// The server turns its running flag off as soon as its work returns, while its last
// output lines - and the failure of a failed action - may still wait: keep calling
// ReadLine() after the flag is off until it returns the empty text that ends the
// output. A failed action surfaces as an EFBError raised by one of those calls (the
// server reports it as the failed status of the next query). After an EFBError from a
// start or a query, the session is detached.
//
// Errors: plain Error "Cann't perform operation - service is attached" / "... is not
// attached", "Server name too long", "Start parameters missing or incorrect", "Query
// parameters missing or incorrect"; EFBError when the server refuses a call.
#pragma once

#include <ibase.h>

#include <string>
#include <vector>

#include "fbaccess/client_library.h"

namespace orv {

class TFBServiceSession {
 public:
  TFBServiceSession() = default;
  // Detaches when still attached (errors swallowed).
  ~TFBServiceSession();
  TFBServiceSession(const TFBServiceSession&) = delete;
  TFBServiceSession& operator=(const TFBServiceSession&) = delete;

  bool Active() const { return handle_ != 0; }
  // Raises "Cann't perform operation - service is attached" while attached.
  void CheckDetached() const;

  // Attaches to the service manager name ("host/port:service_mgr") with the login spb.
  void Attach(TFBClientLibrary& library, const std::string& name, const std::string& spb);
  // Sends one action request; its output starts anew.
  void Start(const std::string& request);
  bool StillRunning();
  // The next output line, byte for byte; "" when the server had none ready or the
  // output has ended. Once ended, no more queries are sent until the next Start.
  std::string ReadLine();
  bool EndOfOutput() const { return end_of_output_; }
  void Detach();

 private:
  std::string Query(char item);
  [[noreturn]] void FailAndDetach();

  TFBClientLibrary* library_ = nullptr;
  isc_svc_handle handle_ = 0;
  ISC_STATUS_ARRAY status_{};
  bool started_ = false;
  bool end_of_output_ = false;
  // One answer buffer per session, allocated at the first query and reused.
  std::vector<char> answer_;
};

}  // namespace orv
