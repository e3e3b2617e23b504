#include "fbaccess/backup_service.h"

#include "fbaccess/client_library.h"
#include "platform/error.h"

namespace orv {

void TFBBackupService::SetServer(const std::string& server) {
  if (server == server_) return;
  session_.CheckDetached();
  server_ = server;
}

void TFBBackupService::SetProtocol(TFBProtocol protocol) {
  if (protocol == protocol_) return;
  session_.CheckDetached();
  protocol_ = protocol;
}

void TFBBackupService::SetUsername(const std::string& name) {
  if (name == username_) return;
  session_.CheckDetached();
  username_ = name;
  rebuild_spb_ = true;
}

void TFBBackupService::SetPassword(const std::string& password) {
  if (password == password_) return;
  session_.CheckDetached();
  password_ = password;
  rebuild_spb_ = true;
}

void TFBBackupService::AttachServiceManager() {
  session_.CheckDetached();
  if (server_.empty() && protocol_ != TFBProtocol::TCP) throw Error("Server name missing");
  TFBClientLibrary& library = AcquireClientLibrary(client_library_);
  if (rebuild_spb_) {
    spb_ = BuildSpb(username_, password_);
    rebuild_spb_ = false;
  }
  session_.Attach(library, ServiceManager(), spb_);
}

std::string TFBBackupService::BuildServiceRequest() const {
  return BuildBackupRequest(database_, 0, verbose_, 0, backup_files_);
}

void TFBBackupService::StartServiceAction() {
  if (!Active()) throw Error("Cann't perform operation - service is not attached");
  session_.Start(BuildServiceRequest());
}

bool TFBBackupService::ServiceStillRunning() {
  return session_.StillRunning();
}

std::string TFBBackupService::ReadServiceLine() {
  return session_.ReadLine();
}

void TFBBackupService::DetachServiceManager() {
  session_.Detach();
}

}  // namespace orv
