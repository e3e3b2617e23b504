/*
 * Keeps a process-wide registry of connections and implements a connection's setters, opening,
 * closing and dropping. Each setter returns early when the value is unchanged; otherwise it closes
 * an open connection before storing the value, so the new value takes effect only at the next
 * OpenConnection. Opening builds the DPB only when a login field changed, attaches, reads the
 * dialect, then runs a character-set query in the default transaction. Closing and dropping first
 * tell every registered user to close, then end the transaction before the attachment is detached
 * or dropped.
 */
#include "fbaccess/fb_connection.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "fbaccess/fb_error.h"
#include "fbaccess/fb_statement.h"
#include "fbaccess/parameter_blocks.h"
#include "platform/text.h"

namespace orv {
namespace {

// The process-wide list of connections, in order of creation.
std::mutex& ConnectionsMutex() {
  // Allocated once and never deleted, so the mutex is still valid when a connection is destroyed
  // late in process shutdown.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
std::vector<TFBConnection*>& Connections() {
  // Never deleted for the same reason as the mutex. Entries stay in creation order, because the
  // constructor only appends and the destructor only removes.
  static auto* list = new std::vector<TFBConnection*>;
  return *list;
}

// Returns the connection set's id and bytes per character (columns 0 and 1), the database set's
// name (2), its bytes per character (3) and its id (4). ReadCharsetFacts appends the AND clause
// that picks the connection's set.
const char* const kCharsetQuery =
    "SELECT CST.RDB$CHARACTER_SET_ID CONN_CH, CST.RDB$BYTES_PER_CHARACTER CONN_CH_LEN,\r\n"
    "DB.RDB$CHARACTER_SET_NAME DB_CH, DB_CST.RDB$BYTES_PER_CHARACTER DB_CH_LEN, "
    "DB_CST.RDB$CHARACTER_SET_ID DB_CH_ID\r\n"
    "FROM RDB$CHARACTER_SETS CST, RDB$DATABASE DB, RDB$CHARACTER_SETS DB_CST\r\n"
    "WHERE (DB_CST.RDB$CHARACTER_SET_NAME = DB.RDB$CHARACTER_SET_NAME)\r\n";

// Any other kind, including null, gives 0, so a fact the row lacks stays zero.
int AsInt(const SqlValue& value) {
  return value.kind == SqlValue::Kind::kInteger ? static_cast<int>(value.integer) : 0;
}

}  // namespace

// Appending at construction makes the first connection created the front of the list, which
// DefaultConnection returns.
TFBConnection::TFBConnection() {
  std::lock_guard<std::mutex> lock(ConnectionsMutex());
  Connections().push_back(this);
}

TFBConnection::~TFBConnection() {
  try {
    // An Error, such as one from a lost connection, is ignored so that users are still told and
    // the list entry is still removed.
    CloseConnection();
  } catch (const Error&) {
    // Released anyway: the attachment is gone once the process ends.
  }
  // Loops over a copy, so a user may Unregister itself during the callback without invalidating
  // the loop.
  for (ConnectionUser* user : std::vector<ConnectionUser*>(users_.begin(), users_.end())) {
    user->ConnectionReleased(this);
  }
  std::lock_guard<std::mutex> lock(ConnectionsMutex());
  auto& list = Connections();
  // Removes every entry for this connection; DefaultConnection then moves on to the next one
  // created.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

TFBConnection* TFBConnection::DefaultConnection() {
  std::lock_guard<std::mutex> lock(ConnectionsMutex());
  // The front is the earliest connection still alive, because removal keeps the order; an empty
  // list gives nullptr.
  return Connections().empty() ? nullptr : Connections().front();
}

void TFBConnection::CloseIfConnected() {
  if (Connected()) CloseConnection();
}

void TFBConnection::SetServer(const std::string& server) {
  if (server == server_) return;
  CloseIfConnected();
  server_ = server;
  // A database text with a server part is rewritten with the new server.
  const DatabaseTarget target = SplitDatabase(database_);
  // A database that is a bare path or alias is left unchanged; ConnectionText combines it with
  // server_ instead.
  if (target.has_server) database_ = ComposeConnectionString(server_, target.protocol, target.path);
}

void TFBConnection::SetProtocol(TFBProtocol protocol) {
  if (protocol == options_.protocol) return;
  CloseIfConnected();
  options_.protocol = protocol;
  const DatabaseTarget target = SplitDatabase(database_);
  if (target.has_server) database_ = ComposeConnectionString(target.server, protocol, target.path);
}

void TFBConnection::SetDatabase(const std::string& database) {
  // Comparing the trimmed text means setting " X " after "X" does nothing.
  const std::string trimmed = TrimText(database);
  if (trimmed == database_) return;
  CloseIfConnected();
  database_ = trimmed;
  const DatabaseTarget target = SplitDatabase(database_);
  // A server part in the database text overrides the separate Server and Protocol settings.
  if (target.has_server) {
    server_ = target.server;
    options_.protocol = target.protocol;
  }
}

void TFBConnection::SetClientLibrary(const std::string& name) {
  if (name == client_library_) return;
  CloseIfConnected();
  client_library_ = name;
}

void TFBConnection::SetUsername(const std::string& name) {
  if (name == username_) return;
  CloseIfConnected();
  username_ = name;
  // Login data lives in the DPB, so the DPB is rebuilt on the next open. SetPassword and
  // SetCharset mark it the same way.
  rebuild_dpb_ = true;
}

void TFBConnection::SetPassword(const std::string& password) {
  if (password == password_) return;
  CloseIfConnected();
  password_ = password;
  rebuild_dpb_ = true;
}

void TFBConnection::SetSQLDialect(int dialect) {
  if (dialect == sql_dialect_) return;
  CloseIfConnected();
  // The dialect is not in the DPB; OpenConnection passes it to the attachment on every open.
  sql_dialect_ = dialect;
}

void TFBConnection::SetCharset(const std::string& charset) {
  if (charset == options_.charset) return;
  CloseIfConnected();
  options_.charset = charset;
  rebuild_dpb_ = true;
}

std::string TFBConnection::ConnectionText() const {
  return ConnectionString(server_, options_.protocol, database_);
}

void TFBConnection::OpenConnection() {
  if (Connected()) return;
  if (database_.empty()) throw EDatabaseError("Database name missing");
  attachment_.SetRequestedDialect(sql_dialect_);
  // The default transaction is reset to read-committed, read-write on each open.
  transaction_.SetIsolationLevel(IsolationLevel::iblReadCommitted);
  transaction_.SetReadOnly(false);
  // The library is acquired before the DPB is built or the attach is tried, so a library that
  // cannot be loaded raises before any server contact.
  TFBClientLibrary& library = AcquireClientLibrary(client_library_);
  if (rebuild_dpb_) {
    dpb_ = BuildDpb(username_, password_, options_.charset, "");
    rebuild_dpb_ = false;
  }
  // If Attach throws, rebuild_dpb_ is already false, so the next open reuses the built DPB unless
  // a login field changes.
  attachment_.Attach(library, ConnectionText(), dpb_);
  attachment_.ReadDialect();
  ReadCharsetFacts();
}

void TFBConnection::ReadCharsetFacts() {
  CharacterSetFacts facts;
  std::string sql = kCharsetQuery;
  // With no charset requested, the database's own set is matched, so bytes_per_char reflects the
  // database's set.
  if (options_.charset.empty()) {
    sql += "AND (CST.RDB$CHARACTER_SET_NAME = DB.RDB$CHARACTER_SET_NAME)";
  } else {
    sql += "AND (CST.RDB$CHARACTER_SET_NAME = UPPER('" + options_.charset + "'))";
  }
  // The query runs in the default transaction, and that transaction is committed afterwards.
  transaction_.Start();
  std::vector<SqlValue> row;
  bool found = false;
  {
    SqlStatement statement(attachment_, transaction_);
    statement.Prepare(sql);
    statement.Execute({});
    found = statement.Fetch(&row);
    statement.CloseCursor();
  }
  transaction_.Commit();
  // A row whose database charset name is null gets one byte per character and zero ids. When no
  // row is found, every fact keeps its default.
  if (found && row[2].IsNull()) {
    facts.bytes_per_char = 1;
  } else if (found) {
    facts.bytes_per_char = AsInt(row[1]);
    // The connection id stays 0 when no charset was requested, even though the row then names the
    // database's set.
    if (!options_.charset.empty()) facts.connection_charset_id = AsInt(row[0]);
    facts.database_bytes_per_char = AsInt(row[3]);
    facts.database_charset_id = AsInt(row[4]);
  }
  attachment_.SetCharsetFacts(facts);
}

int TFBConnection::ServerMajorVersion() {
  // A non-negative override wins; the default of -1 leaves the attachment to answer.
  if (server_major_override_ >= 0) return server_major_override_;
  return attachment_.ServerMajorVersion();
}

void TFBConnection::CloseConnection() {
  if (!Connected()) return;
  for (ConnectionUser* user : std::vector<ConnectionUser*>(users_.begin(), users_.end())) {
    user->CloseForConnection();
  }
  // The transaction is ended while the attachment is still attached, and only then is it detached.
  transaction_.EndOnClose();
  attachment_.Detach();
}

void TFBConnection::DropDatabase() {
  // Unlike CloseConnection, dropping a closed connection raises instead of doing nothing.
  if (!Connected()) throw Error("Connection is closed");
  for (ConnectionUser* user : std::vector<ConnectionUser*>(users_.begin(), users_.end())) {
    user->CloseForConnection();
  }
  transaction_.EndOnClose();
  attachment_.Drop();
}

}  // namespace orv
