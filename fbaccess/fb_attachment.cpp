/*
 * Wraps the client library's database-level calls for one attachment, keeping its handle, its
 * status vector and what was read from the server. Attach must come first, since it records the
 * library that every later call goes through. Detach and Drop reset the values read from the
 * server to their defaults, so a later Attach starts fresh.
 */
#include "fbaccess/fb_attachment.h"

#include <algorithm>

#include "fbaccess/parameter_blocks.h"
#include "fbaccess/sql_text.h"
#include "fbaccess/status_error.h"
#include "platform/utf8_character_type.h"

namespace orv {

void TFBAttachment::Attach(TFBClientLibrary& library, const std::string& target,
                           const std::string& dpb) {
  library_ = &library;
  // Both lengths are passed as short, whose largest value is 32767, so longer texts are refused
  // before the casts.
  if (target.size() > 32767 || dpb.size() > 32767) throw Error("Connection string too long");
  // File names are UTF-8; the client library converts them through the character type.
  Utf8CharacterType utf8;
  if (library.isc_attach_database(status_, static_cast<short>(target.size()), target.data(),
                                  &db_handle_, static_cast<short>(dpb.size()), dpb.data()) != 0) {
    // The handle is cleared so that a later Detach or Drop skips the server call.
    db_handle_ = 0;
    RaiseStatusError(library, status_);
  }
  attached_ = true;
  // -1 makes ServerMajorVersion ask the newly attached server.
  server_major_ = -1;
}

void TFBAttachment::Detach() {
  // The state is reset before the call, so a failing detach still leaves the attachment closed.
  attached_ = false;
  database_dialect_ = 3;
  charset_facts_ = CharacterSetFacts();
  server_major_ = -1;
  if (db_handle_ == 0) return;
  const ISC_STATUS result = library_->isc_detach_database(status_, &db_handle_);
  db_handle_ = 0;
  if (result != 0) RaiseStatusError(*library_, status_);
}

void TFBAttachment::Drop() {
  // Raising here skips the resets below, so a refused drop leaves the attachment open with its
  // handle.
  if (db_handle_ != 0 && library_->isc_drop_database(status_, &db_handle_) != 0) {
    RaiseStatusError(*library_, status_);
  }
  db_handle_ = 0;
  attached_ = false;
  database_dialect_ = 3;
  charset_facts_ = CharacterSetFacts();
  server_major_ = -1;
}

void TFBAttachment::ReadDialect() {
  const char item = isc_info_db_sql_dialect;
  char answer[1024] = {};
  if (library_->isc_database_info(status_, &db_handle_, 1, &item, sizeof answer, answer) != 0) {
    RaiseStatusError(*library_, status_);
  }
  database_dialect_ = ParseDialectAnswer(std::string_view(answer, sizeof answer));
}

std::string TFBAttachment::DatabaseInfoText(char item) {
  char answer[1024] = {};
  if (library_->isc_database_info(status_, &db_handle_, 1, &item, sizeof answer, answer) != 0) {
    RaiseStatusError(*library_, status_);
  }
  // item, 16-bit length, count of texts, then the first text's length and bytes.
  if (answer[0] != item) return std::string();
  // Only the first text is returned. Its one-byte length is capped by the bytes left in the buffer
  // after the five-byte header.
  const size_t length = static_cast<unsigned char>(answer[4]);
  return std::string(answer + 5, std::min(length, sizeof answer - 5));
}

int TFBAttachment::ServerMajorVersion() {
  if (server_major_ >= 0) return server_major_;
  if (!attached_) throw Error("Connection is closed");
  std::string text = DatabaseInfoText(static_cast<char>(isc_info_firebird_version));
  const bool firebird = !text.empty();
  if (!firebird) text = DatabaseInfoText(static_cast<char>(isc_info_version));
  // The result is 0 when the Firebird version item gives no text. It is cached until the next
  // Attach, Detach or Drop resets it to -1.
  server_major_ = firebird ? ParseServerVersion(text).major : 0;
  return server_major_;
}

}  // namespace orv
