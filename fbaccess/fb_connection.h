// TFBConnection: one attachment to a Firebird database, with its default transaction.
//
// Set the parameters, then OpenConnection(). The connection string is worked out from
// Server, Options.Protocol and Database (a server part inside Database wins; see
// connection_string.h); the login goes in the DPB; after attaching, the database's SQL
// dialect and character set are read. The database path is taken as UTF-8, whatever the
// process locale (see fb_attachment.h). Changing a connection parameter while open
// closes the connection first. Datasets that run on a connection register as its users
// and are closed with it. Failures raise:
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

#include <set>
#include <string>

#include "fbaccess/client_library.h"
#include "fbaccess/connection_string.h"
#include "fbaccess/fb_attachment.h"
#include "fbaccess/fb_transaction.h"

namespace orv {

class TFBConnection;

struct ConnectionOptions {
  TFBProtocol protocol = TFBProtocol::TCP;
  std::string charset;  // connection character set; empty: none asked for
};

// A dataset that runs on a connection: closed when the connection closes, told when the
// connection is released.
class ConnectionUser {
 public:
  virtual void CloseForConnection() = 0;
  virtual void ConnectionReleased(TFBConnection* connection) = 0;

 protected:
  ~ConnectionUser() = default;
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
  void SetClientLibrary(const std::string& name);
  void SetUsername(const std::string& name);
  void SetPassword(const std::string& password);
  // There is no login dialog: the setting is accepted and never prompts.
  void SetLoginPrompt(bool) {}
  void SetSQLDialect(int dialect);
  void SetProtocol(TFBProtocol protocol);
  void SetCharset(const std::string& charset);

  // --- Life --------------------------------------------------------------------
  void OpenConnection();
  // Closes datasets on the connection, rolls back its active transaction (errors
  // swallowed) and detaches (errors raised). Nothing happens when it is closed.
  void CloseConnection();
  // Closes datasets and the transaction as CloseConnection does, then has the server
  // delete the database (isc_drop_database). Raises EFBError when the server refuses
  // (another attachment is open, say); the connection stays open then.
  void DropDatabase();
  bool Connected() const { return attachment_.Attached(); }

  // The string passed to isc_attach_database for the current parameters.
  std::string ConnectionText() const;

  // --- For datasets on the connection ------------------------------------------
  TFBAttachment& Attachment() { return attachment_; }
  TFBTransaction& DefaultTransaction() { return transaction_; }
  TFBClientLibrary& Library() const { return attachment_.Library(); }
  isc_db_handle* DatabaseHandle() { return attachment_.DatabaseHandle(); }
  // The database's SQL dialect and the one statements use (the smaller of it and the
  // dialect asked for).
  int DatabaseDialect() const { return attachment_.DatabaseDialect(); }
  int EffectiveDialect() const { return attachment_.EffectiveDialect(); }
  const CharacterSetFacts& CharsetFacts() const { return attachment_.CharsetFacts(); }
  // The server's major version (0 unless it is a Firebird server whose version text
  // could be read); asked once per attachment.
  int ServerMajorVersion();
  // Makes ServerMajorVersion() answer major, to exercise the behaviour for older
  // servers against this one.
  void OverrideServerMajorVersionForTesting(int major) { server_major_override_ = major; }
  // Datasets register while they use the connection.
  void Register(ConnectionUser* user) { users_.insert(user); }
  void Unregister(ConnectionUser* user) { users_.erase(user); }

  // The default connection: the earliest created connection that still exists.
  static TFBConnection* DefaultConnection();

 private:
  void CloseIfConnected();
  void ReadCharsetFacts();

  std::string server_;
  std::string database_;
  std::string client_library_;
  std::string username_;
  std::string password_;
  int sql_dialect_ = 3;
  ConnectionOptions options_;

  std::string dpb_;
  bool rebuild_dpb_ = true;
  int server_major_override_ = -1;
  TFBAttachment attachment_;
  TFBTransaction transaction_{attachment_};
  std::set<ConnectionUser*> users_;
};

}  // namespace orv
