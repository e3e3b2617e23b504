#include "fbaccess/backup_service.h"

#include "fbaccess/status_error.h"
#include "platform/error.h"
#include "platform/utf8_character_type.h"

namespace orv {
namespace {

// One answer buffer per client, allocated at the first query and reused.
constexpr size_t kAnswerBufferSize = 32000;

}  // namespace

TFBBackupService::~TFBBackupService() {
  try {
    DetachServiceManager();
  } catch (const Error&) {
    // Released anyway; the server drops the attachment with the connection.
  }
}

void TFBBackupService::CheckDetached() const {
  if (Active()) throw Error("Cann't perform operation - service is attached");
}

void TFBBackupService::SetServer(const std::string& server) {
  if (server == server_) return;
  CheckDetached();
  server_ = server;
}

void TFBBackupService::SetProtocol(TFBProtocol protocol) {
  if (protocol == protocol_) return;
  CheckDetached();
  protocol_ = protocol;
}

void TFBBackupService::SetUsername(const std::string& name) {
  if (name == username_) return;
  CheckDetached();
  username_ = name;
  rebuild_spb_ = true;
}

void TFBBackupService::SetPassword(const std::string& password) {
  if (password == password_) return;
  CheckDetached();
  password_ = password;
  rebuild_spb_ = true;
}

void TFBBackupService::AttachServiceManager() {
  CheckDetached();
  if (server_.empty() && protocol_ != TFBProtocol::TCP) throw Error("Server name missing");
  library_ = &AcquireClientLibrary(client_library_);
  if (rebuild_spb_) {
    spb_ = BuildSpb(username_, password_);
    rebuild_spb_ = false;
  }
  const std::string name = ServiceManager();
  if (name.size() > 65535) throw Error("Server name too long");
  // File names are UTF-8; the client library converts them through the character type.
  Utf8CharacterType utf8;
  if (library_->isc_service_attach(status_, static_cast<unsigned short>(name.size()), name.data(),
                                   &handle_, static_cast<unsigned short>(spb_.size()),
                                   spb_.data()) != 0) {
    handle_ = 0;
    RaiseStatusError(*library_, status_);
  }
}

std::string TFBBackupService::BuildServiceRequest() {
  action_ = isc_action_svc_backup;
  end_of_output_ = false;
  return BuildBackupRequest(database_, 0, verbose_, 0, backup_files_);
}

// A failed start or query: the error is raised and the client counts as detached. The
// service attachment is dropped on the server as well, so that a long-lived process
// does not keep it open.
void TFBBackupService::FailAndDetach() {
  EFBError error = StatusError(*library_, status_);
  ISC_STATUS_ARRAY ignored;
  library_->isc_service_detach(ignored, &handle_);
  handle_ = 0;
  throw error;
}

void TFBBackupService::StartServiceAction() {
  if (!Active()) throw Error("Cann't perform operation - service is not attached");
  const std::string request = BuildServiceRequest();
  if (request.empty()) throw Error("Start parameters missing or incorrect");
  if (request.size() > 65535) throw Error("Start parameters missing or incorrect");
  Utf8CharacterType utf8;
  if (library_->isc_service_start(status_, &handle_, nullptr,
                                  static_cast<unsigned short>(request.size()),
                                  request.data()) != 0) {
    FailAndDetach();
  }
}

std::string TFBBackupService::Query(char item) {
  if (answer_.empty()) answer_.assign(kAnswerBufferSize, 0);
  if (!Active()) throw Error("Cann't perform operation - service is not attached");
  std::fill(answer_.begin(), answer_.end(), 0);
  if (library_->isc_service_query(status_, &handle_, nullptr, 0, nullptr, 1, &item,
                                  static_cast<unsigned short>(answer_.size()),
                                  answer_.data()) != 0) {
    FailAndDetach();
  }
  return std::string(answer_.data(), answer_.size());
}

bool TFBBackupService::ServiceStillRunning() {
  return ParseRunningAnswer(Query(isc_info_svc_running));
}

std::string TFBBackupService::ReadServiceLine() {
  if (end_of_output_) return "";
  if (action_ == 0) throw Error("Query parameters missing or incorrect");
  std::string line = ParseLineAnswer(Query(isc_info_svc_line));
  end_of_output_ = line.empty();
  return line;
}

void TFBBackupService::DetachServiceManager() {
  if (!Active()) return;
  const ISC_STATUS result = library_->isc_service_detach(status_, &handle_);
  handle_ = 0;
  if (result != 0) RaiseStatusError(*library_, status_);
}

}  // namespace orv
