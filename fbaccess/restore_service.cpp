#include "fbaccess/restore_service.h"

#include <algorithm>

#include "fbaccess/parameter_blocks.h"
#include "fbaccess/status_error.h"
#include "platform/error.h"
#include "platform/utf8_character_type.h"

namespace orv {
namespace {

constexpr size_t kAnswerBufferSize = 32000;

void AppendName(std::string& request, char item, const std::string& name) {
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

TFBRestoreService::~TFBRestoreService() {
  try {
    DetachServiceManager();
  } catch (const Error&) {
    // Released anyway; the server drops the attachment with the connection.
  }
}

void TFBRestoreService::AttachServiceManager() {
  if (Active()) throw Error("Cann't perform operation - service is attached");
  library_ = &AcquireClientLibrary(client_library_);
  const std::string spb = BuildSpb(username_, password_);
  const std::string name = ServiceManagerName(server_, TFBProtocol::TCP);
  if (name.size() > 65535) throw Error("Server name too long");
  Utf8CharacterType utf8;
  if (library_->isc_service_attach(status_, static_cast<unsigned short>(name.size()), name.data(),
                                   &handle_, static_cast<unsigned short>(spb.size()),
                                   spb.data()) != 0) {
    handle_ = 0;
    RaiseStatusError(*library_, status_);
  }
}

void TFBRestoreService::FailAndDetach() {
  EFBError error = StatusError(*library_, status_);
  ISC_STATUS_ARRAY ignored;
  library_->isc_service_detach(ignored, &handle_);
  handle_ = 0;
  throw error;
}

void TFBRestoreService::StartServiceAction() {
  if (!Active()) throw Error("Cann't perform operation - service is not attached");
  const std::string request = BuildRestoreRequest(backup_file_, database_, verbose_);
  if (request.size() > 65535) throw Error("Start parameters missing or incorrect");
  started_ = true;
  end_of_output_ = false;
  Utf8CharacterType utf8;
  if (library_->isc_service_start(status_, &handle_, nullptr,
                                  static_cast<unsigned short>(request.size()),
                                  request.data()) != 0) {
    FailAndDetach();
  }
}

std::string TFBRestoreService::Query(char item) {
  if (!Active()) throw Error("Cann't perform operation - service is not attached");
  if (answer_.empty()) answer_.assign(kAnswerBufferSize, 0);
  std::fill(answer_.begin(), answer_.end(), 0);
  if (library_->isc_service_query(status_, &handle_, nullptr, 0, nullptr, 1, &item,
                                  static_cast<unsigned short>(answer_.size()),
                                  answer_.data()) != 0) {
    FailAndDetach();
  }
  return std::string(answer_.data(), answer_.size());
}

bool TFBRestoreService::ServiceStillRunning() {
  return ParseRunningAnswer(Query(isc_info_svc_running));
}

std::string TFBRestoreService::ReadServiceLine() {
  if (end_of_output_) return "";
  if (!started_) throw Error("Query parameters missing or incorrect");
  std::string line = ParseLineAnswer(Query(isc_info_svc_line));
  end_of_output_ = line.empty();
  return line;
}

void TFBRestoreService::DetachServiceManager() {
  if (!Active()) return;
  const ISC_STATUS result = library_->isc_service_detach(status_, &handle_);
  handle_ = 0;
  if (result != 0) RaiseStatusError(*library_, status_);
}

}  // namespace orv
