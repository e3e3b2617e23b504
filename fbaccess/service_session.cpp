#include "fbaccess/service_session.h"

#include <algorithm>

#include "fbaccess/parameter_blocks.h"
#include "fbaccess/status_error.h"
#include "platform/error.h"
#include "platform/utf8_character_type.h"

namespace orv {
namespace {

constexpr size_t kAnswerBufferSize = 32000;

}  // namespace

TFBServiceSession::~TFBServiceSession() {
  try {
    Detach();
  } catch (const Error&) {
    // Released anyway; the server drops the attachment with the connection.
  }
}

void TFBServiceSession::CheckDetached() const {
  if (Active()) throw Error("Cann't perform operation - service is attached");
}

void TFBServiceSession::Attach(TFBClientLibrary& library, const std::string& name,
                               const std::string& spb) {
  CheckDetached();
  if (name.size() > 65535) throw Error("Server name too long");
  library_ = &library;
  // File names are UTF-8; the client library converts them through the character type.
  Utf8CharacterType utf8;
  if (library_->isc_service_attach(status_, static_cast<unsigned short>(name.size()), name.data(),
                                   &handle_, static_cast<unsigned short>(spb.size()),
                                   spb.data()) != 0) {
    handle_ = 0;
    RaiseStatusError(*library_, status_);
  }
}

// A failed start or query: the error is raised and the client counts as detached. The
// service attachment is dropped on the server as well, so that a long-lived process
// does not keep it open.
void TFBServiceSession::FailAndDetach() {
  EFBError error = StatusError(*library_, status_);
  ISC_STATUS_ARRAY ignored;
  library_->isc_service_detach(ignored, &handle_);
  handle_ = 0;
  throw error;
}

void TFBServiceSession::Start(const std::string& request) {
  if (!Active()) throw Error("Cann't perform operation - service is not attached");
  if (request.empty() || request.size() > 65535) {
    throw Error("Start parameters missing or incorrect");
  }
  started_ = true;
  end_of_output_ = false;
  Utf8CharacterType utf8;
  if (library_->isc_service_start(status_, &handle_, nullptr,
                                  static_cast<unsigned short>(request.size()),
                                  request.data()) != 0) {
    FailAndDetach();
  }
}

std::string TFBServiceSession::Query(char item) {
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

bool TFBServiceSession::StillRunning() {
  return ParseRunningAnswer(Query(isc_info_svc_running));
}

std::string TFBServiceSession::ReadLine() {
  if (end_of_output_) return "";
  if (!started_) throw Error("Query parameters missing or incorrect");
  std::string line = ParseLineAnswer(Query(isc_info_svc_line));
  end_of_output_ = line.empty();
  return line;
}

void TFBServiceSession::Detach() {
  if (!Active()) return;
  const ISC_STATUS result = library_->isc_service_detach(status_, &handle_);
  handle_ = 0;
  if (result != 0) RaiseStatusError(*library_, status_);
}

}  // namespace orv
