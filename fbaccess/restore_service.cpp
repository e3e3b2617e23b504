/*
 * Builds the request that asks the service manager for a restore, and drives a TFBServiceSession
 * through attach, start, polling and detach for TFBRestoreService. The request is built only when
 * the action starts, from the properties set at that moment, so a change made after attaching
 * still takes effect.
 */
#include "fbaccess/restore_service.h"

#include "fbaccess/client_library.h"
#include "fbaccess/connection_string.h"
#include "fbaccess/parameter_blocks.h"
#include "platform/error.h"

namespace orv {
namespace {

void AppendName(std::string& request, char item, const std::string& name) {
  // Empty names are refused, and the 65535 limit keeps the length inside the 16-bit field, so the
  // cast below cannot wrap.
  if (name.empty() || name.size() > 65535) throw Error("Start parameters missing or incorrect");
  request += item;
  AppendInt16(request, static_cast<uint16_t>(name.size()));
  request += name;
}

}  // namespace

std::string BuildRestoreRequest(const std::string& backup_file, const std::string& database,
                                bool verbose) {
  std::string request(1, static_cast<char>(isc_action_svc_restore));
  AppendName(request, static_cast<char>(isc_spb_bkp_file), backup_file);
  AppendName(request, static_cast<char>(isc_spb_dbname), database);
  request += static_cast<char>(isc_spb_options);
  AppendInt32(request, isc_spb_res_create);
  if (verbose) request += static_cast<char>(isc_spb_verbose);
  return request;
}

void TFBRestoreService::AttachServiceManager() {
  session_.CheckDetached();
  TFBClientLibrary& library = AcquireClientLibrary(client_library_);
  session_.Attach(library, ServiceManagerName(server_, TFBProtocol::TCP),
                  BuildSpb(username_, password_));
}

void TFBRestoreService::StartServiceAction() {
  // Checked before the request is built, so an unattached service reports this error rather than
  // one about empty names.
  if (!Active()) throw Error("Cann't perform operation - service is not attached");
  session_.Start(BuildRestoreRequest(backup_file_, database_, verbose_));
}

bool TFBRestoreService::ServiceStillRunning() {
  return session_.StillRunning();
}

std::string TFBRestoreService::ReadServiceLine() {
  return session_.ReadLine();
}

void TFBRestoreService::DetachServiceManager() {
  session_.Detach();
}

}  // namespace orv
