// TFBAttachment: one attachment to a database through the client library, as the
// connection's transaction and statements use it: the library in use, the database
// handle (0 while not attached), the SQL dialect statements run with and the character
// set facts read at connect. It knows nothing of connections, transactions or queries;
// the connection drives it.
#pragma once

#include <ibase.h>

#include <algorithm>
#include <string>

#include "fbaccess/client_library.h"

namespace orv {

// What the server told about character sets at connect.
struct CharacterSetFacts {
  int connection_charset_id = 0;
  int bytes_per_char = 0;
  int database_charset_id = 0;
  int database_bytes_per_char = 0;
};

class TFBAttachment {
 public:
  TFBAttachment() = default;
  TFBAttachment(const TFBAttachment&) = delete;
  TFBAttachment& operator=(const TFBAttachment&) = delete;

  // isc_attach_database with the connection string and DPB, then marks the attachment
  // open. The call runs with a UTF-8 character type, so that the client library takes
  // the UTF-8 file name as it is even in the C locale. Raises EFBError when the server
  // refuses; the handle stays 0 then.
  void Attach(TFBClientLibrary& library, const std::string& target, const std::string& dpb);
  // Marks the attachment closed, forgets what was read at connect and detaches; the
  // handle is 0 afterwards whatever the result. Raises EFBError when the detach fails.
  void Detach();
  // Like Detach, but the server deletes the database as the attachment ends. Raises
  // EFBError when the server refuses; the attachment stays open then.
  void Drop();
  bool Attached() const { return attached_; }

  TFBClientLibrary& Library() const { return *library_; }
  isc_db_handle* DatabaseHandle() { return &db_handle_; }

  // The dialect asked for; the effective one is the smaller of it and the database's.
  void SetRequestedDialect(int dialect) { requested_dialect_ = dialect; }
  // Reads the database's SQL dialect (isc_info_db_sql_dialect). Raises "Unsupported
  // length" for an answer of unexpected shape.
  void ReadDialect();
  int DatabaseDialect() const { return database_dialect_; }
  int EffectiveDialect() const { return std::min(requested_dialect_, database_dialect_); }

  const CharacterSetFacts& CharsetFacts() const { return charset_facts_; }
  void SetCharsetFacts(const CharacterSetFacts& facts) { charset_facts_ = facts; }

  // The server's major version (0 unless it is a Firebird server whose version text
  // could be read); asked once per attachment. Raises "Connection is closed" when the
  // attachment is not open.
  int ServerMajorVersion();

 private:
  std::string DatabaseInfoText(char item);

  TFBClientLibrary* library_ = nullptr;
  isc_db_handle db_handle_ = 0;
  ISC_STATUS_ARRAY status_{};
  bool attached_ = false;
  int requested_dialect_ = 3;
  int database_dialect_ = 3;
  CharacterSetFacts charset_facts_;
  int server_major_ = -1;  // -1: not asked yet
};

}  // namespace orv
