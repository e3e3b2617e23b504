// TFBConnection: one attachment to a Firebird database, with its default transaction.
//
// Set the parameters, then OpenConnection(). The connection string is worked out from
// Server, Options.Protocol and Database (a server part inside Database wins; see
// connection_string.h); the login goes in the DPB; after attaching, the database's SQL
// dialect and character set are read. Changing a connection parameter while open
// closes the connection first. Failures raise:
//   EDatabaseError "Database name missing"   Database empty or blank (nothing loaded)
//   Error "Cannot load client DLL: " + name  the client library does not load
//   EFBError (message begins with CR)        the server refuses or cannot be reached
//   Error "Unsupported length"               a dialect answer of unexpected shape
// After a failed attach the connection is closed and may be opened again.
//
// Every connection joins a process-wide list; the earliest created one that still
// exists is the default connection that queries without a connection of their own use.
#pragma once

#include <ibase.h>

#include <memory>
#include <set>
#include <string>

#include "fbaccess/client_library.h"
#include "fbaccess/connection_string.h"
#include "fbaccess/fb_transaction.h"

namespace orv {

class TFBQuery;

struct TFBConnectionOptions {
  TFBProtocol protocol = TFBProtocol::TCP;
  std::string charset;       // connection character set; empty: none asked for
  bool use_unicode = false;  // ask for "UNICODE_FSS"
  std::string role;
  int char_length = 0;  // bytes per character; 0: the server's value
};

// What the server told about character sets at connect.
struct TFBCharsetFacts {
  int connection_charset_id = 0;
  int bytes_per_char = 0;
  int database_charset_id = 0;
  int database_bytes_per_char = 0;
};

class TFBConnection {
 public:
  TFBConnection();
  // Closes the connection when open, swallowing errors of a lost connection.
  ~TFBConnection();
  TFBConnection(const TFBConnection&) = delete;
  TFBConnection& operator=(const TFBConnection&) = delete;

  // --- Parameters --------------------------------------------------------------
  const std::string& Server() const { return server_; }
  void SetServer(const std::string& server);
  const std::string& Database() const { return database_; }
  void SetDatabase(const std::string& database);  // trimmed
  const std::string& ClientLibrary() const { return client_library_; }
  void SetClientLibrary(const std::string& name);
  const std::string& Username() const { return username_; }
  void SetUsername(const std::string& name);
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& password);
  // There is no login dialog: the flag is kept but never prompts.
  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool prompt) { login_prompt_ = prompt; }
  int SQLDialect() const { return sql_dialect_; }
  void SetSQLDialect(int dialect);
  bool AutoCommit() const { return auto_commit_; }
  void SetAutoCommit(bool auto_commit) { auto_commit_ = auto_commit; }
  const TFBConnectionOptions& Options() const { return options_; }
  void SetProtocol(TFBProtocol protocol);
  void SetCharset(const std::string& charset);
  void SetUseUnicode(bool use_unicode);
  void SetRole(const std::string& role);
  void SetCharLength(int char_length);

  // --- Life --------------------------------------------------------------------
  void OpenConnection();
  // Closes queries on the connection, rolls back its active transaction (errors
  // swallowed) and detaches (errors raised). Nothing happens when it is closed.
  void CloseConnection();
  bool Connected() const { return connected_; }

  // The string passed to isc_attach_database for the current parameters.
  std::string ConnectionText() const;

  // --- For statements on the connection --------------------------------------
  TFBClientLibrary& Library() const { return *library_; }
  isc_db_handle* DatabaseHandle() { return &db_handle_; }
  TFBTransaction& DefaultTransaction() { return transaction_; }
  // The database's SQL dialect and the one statements use (the smaller of it and
  // SQLDialect()).
  int DatabaseDialect() const { return database_dialect_; }
  int EffectiveDialect() const { return std::min(sql_dialect_, database_dialect_); }
  const TFBCharsetFacts& CharsetFacts() const { return charset_facts_; }
  // The server's major version (0 unless it is a Firebird server whose version text
  // could be read); asked once per attachment.
  int ServerMajorVersion();
  // Makes ServerMajorVersion() answer major, to exercise the behaviour for older
  // servers against this one.
  void OverrideServerMajorVersionForTesting(int major) { server_major_override_ = major; }

  // The default connection: the earliest created connection that still exists.
  static TFBConnection* DefaultConnection();

 private:
  friend class TFBQuery;
  void Register(TFBQuery* query);
  void Unregister(TFBQuery* query);
  void CloseIfConnected();
  void ReadDialect();
  void ReadCharsetFacts();
  void ResetAttachmentFacts();

  std::string server_;
  std::string database_;
  std::string client_library_;
  std::string username_;
  std::string password_;
  bool login_prompt_ = true;
  int sql_dialect_ = 3;
  bool auto_commit_ = true;
  TFBConnectionOptions options_;

  TFBClientLibrary* library_ = nullptr;
  isc_db_handle db_handle_ = 0;
  ISC_STATUS_ARRAY status_{};
  std::string dpb_;
  bool rebuild_dpb_ = true;
  bool connected_ = false;
  int database_dialect_ = 3;
  TFBCharsetFacts charset_facts_;
  int server_major_ = -1;  // -1: not asked yet
  int server_major_override_ = -1;
  TFBTransaction transaction_;
  std::set<TFBQuery*> queries_;
};

}  // namespace orv
