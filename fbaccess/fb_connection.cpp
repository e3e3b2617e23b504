#include "fbaccess/fb_connection.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "fbaccess/fb_error.h"
#include "fbaccess/fb_query.h"
#include "fbaccess/fb_statement.h"
#include "fbaccess/parameter_blocks.h"
#include "fbaccess/sql_text.h"
#include "fbaccess/status_error.h"
#include "platform/text.h"

namespace orv {
namespace {

// The process-wide list of connections, in order of creation.
std::mutex& ConnectionsMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
std::vector<TFBConnection*>& Connections() {
  static auto* list = new std::vector<TFBConnection*>;
  return *list;
}

const char* const kCharsetQuery =
    "SELECT CST.RDB$CHARACTER_SET_ID CONN_CH, CST.RDB$BYTES_PER_CHARACTER CONN_CH_LEN,\r\n"
    "DB.RDB$CHARACTER_SET_NAME DB_CH, DB_CST.RDB$BYTES_PER_CHARACTER DB_CH_LEN, "
    "DB_CST.RDB$CHARACTER_SET_ID DB_CH_ID\r\n"
    "FROM RDB$CHARACTER_SETS CST, RDB$DATABASE DB, RDB$CHARACTER_SETS DB_CST\r\n"
    "WHERE (DB_CST.RDB$CHARACTER_SET_NAME = DB.RDB$CHARACTER_SET_NAME)\r\n";

int AsInt(const TFBValue& value) {
  return value.kind == TFBValue::Kind::kInteger ? static_cast<int>(value.integer) : 0;
}

}  // namespace

TFBConnection::TFBConnection() : transaction_(*this) {
  std::lock_guard<std::mutex> lock(ConnectionsMutex());
  Connections().push_back(this);
}

TFBConnection::~TFBConnection() {
  try {
    CloseConnection();
  } catch (const Error&) {
    // Released anyway: the attachment is gone once the process ends.
  }
  for (TFBQuery* query : std::vector<TFBQuery*>(queries_.begin(), queries_.end())) {
    query->ConnectionReleased(this);
  }
  std::lock_guard<std::mutex> lock(ConnectionsMutex());
  auto& list = Connections();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

TFBConnection* TFBConnection::DefaultConnection() {
  std::lock_guard<std::mutex> lock(ConnectionsMutex());
  return Connections().empty() ? nullptr : Connections().front();
}

void TFBConnection::Register(TFBQuery* query) {
  queries_.insert(query);
}
void TFBConnection::Unregister(TFBQuery* query) {
  queries_.erase(query);
}

void TFBConnection::CloseIfConnected() {
  if (connected_) CloseConnection();
}

void TFBConnection::SetServer(const std::string& server) {
  if (server == server_) return;
  CloseIfConnected();
  server_ = server;
  // A database text with a server part is rewritten with the new server.
  const DatabaseTarget target = SplitDatabase(database_);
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
  const std::string trimmed = TrimText(database);
  if (trimmed == database_) return;
  CloseIfConnected();
  database_ = trimmed;
  const DatabaseTarget target = SplitDatabase(database_);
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
  sql_dialect_ = dialect;
}

void TFBConnection::SetCharset(const std::string& charset) {
  if (charset == options_.charset) return;
  CloseIfConnected();
  options_.charset = charset;
  rebuild_dpb_ = true;
}

void TFBConnection::SetUseUnicode(bool use_unicode) {
  if (use_unicode == options_.use_unicode) return;
  CloseIfConnected();
  options_.use_unicode = use_unicode;
  rebuild_dpb_ = true;
}

void TFBConnection::SetRole(const std::string& role) {
  if (role == options_.role) return;
  options_.role = role;
  rebuild_dpb_ = true;
}

void TFBConnection::SetCharLength(int char_length) {
  if (char_length == options_.char_length) return;
  CloseIfConnected();
  options_.char_length = char_length;
}

std::string TFBConnection::ConnectionText() const {
  return ConnectionString(server_, options_.protocol, database_);
}

void TFBConnection::OpenConnection() {
  if (connected_) return;
  if (database_.empty()) throw EDatabaseError("Database name missing");
  transaction_.SetIsolationLevel(TFBIsolationLevel::iblReadCommitted);
  transaction_.SetReadOnly(false);
  library_ = &AcquireClientLibrary(client_library_);
  if (rebuild_dpb_) {
    const std::string charset = options_.use_unicode ? "UNICODE_FSS" : options_.charset;
    dpb_ = BuildDpb(username_, password_, charset, options_.role);
    rebuild_dpb_ = false;
  }
  const std::string target = ConnectionText();
  if (target.size() > 32767 || dpb_.size() > 32767) throw Error("Connection string too long");
  if (library_->isc_attach_database(status_, static_cast<short>(target.size()), target.data(),
                                    &db_handle_, static_cast<short>(dpb_.size()),
                                    dpb_.data()) != 0) {
    db_handle_ = 0;
    RaiseStatusError(*library_, status_, options_.use_unicode);
  }
  connected_ = true;
  server_major_ = -1;
  ReadDialect();
  ReadCharsetFacts();
}

void TFBConnection::ReadDialect() {
  const char item = isc_info_db_sql_dialect;
  char answer[1024] = {};
  if (library_->isc_database_info(status_, &db_handle_, 1, &item, sizeof answer, answer) != 0) {
    RaiseStatusError(*library_, status_, options_.use_unicode);
  }
  database_dialect_ = ParseDialectAnswer(std::string_view(answer, sizeof answer));
}

void TFBConnection::ReadCharsetFacts() {
  charset_facts_ = TFBCharsetFacts();
  const std::string charset = options_.use_unicode ? "UNICODE_FSS" : options_.charset;
  std::string sql = kCharsetQuery;
  if (charset.empty()) {
    sql += "AND (CST.RDB$CHARACTER_SET_NAME = DB.RDB$CHARACTER_SET_NAME)";
  } else {
    sql += "AND (CST.RDB$CHARACTER_SET_NAME = UPPER('" + charset + "'))";
  }
  transaction_.Start();
  std::vector<TFBValue> row;
  bool found = false;
  {
    TFBStatement statement(*this);
    statement.Prepare(sql);
    statement.Execute({});
    found = statement.Fetch(&row);
    statement.CloseCursor();
  }
  transaction_.Commit();
  if (!found) return;
  if (row[2].IsNull()) {
    charset_facts_.connection_charset_id = 0;
    charset_facts_.bytes_per_char = 1;
    return;
  }
  if (options_.char_length == 0) charset_facts_.bytes_per_char = AsInt(row[1]);
  if (!charset.empty()) charset_facts_.connection_charset_id = AsInt(row[0]);
  charset_facts_.database_bytes_per_char = AsInt(row[3]);
  charset_facts_.database_charset_id = AsInt(row[4]);
}

int TFBConnection::ServerMajorVersion() {
  if (server_major_override_ >= 0) return server_major_override_;
  if (server_major_ >= 0) return server_major_;
  if (!connected_) throw Error("Connection is closed");
  auto version_text = [this](char item) {
    char answer[1024] = {};
    if (library_->isc_database_info(status_, &db_handle_, 1, &item, sizeof answer, answer) != 0) {
      RaiseStatusError(*library_, status_, options_.use_unicode);
    }
    // item, 16-bit length, count of texts, then the first text's length and bytes.
    if (answer[0] != item) return std::string();
    const size_t length = static_cast<unsigned char>(answer[4]);
    return std::string(answer + 5, std::min(length, sizeof answer - 5));
  };
  std::string text = version_text(static_cast<char>(isc_info_firebird_version));
  const bool firebird = !text.empty();
  if (!firebird) text = version_text(static_cast<char>(isc_info_version));
  server_major_ = firebird ? ParseServerVersion(text).major : 0;
  return server_major_;
}

void TFBConnection::ResetAttachmentFacts() {
  database_dialect_ = 3;
  charset_facts_ = TFBCharsetFacts();
  server_major_ = -1;
}

void TFBConnection::CloseConnection() {
  if (!connected_) return;
  for (TFBQuery* query : std::vector<TFBQuery*>(queries_.begin(), queries_.end())) {
    query->Close();
  }
  transaction_.EndOnClose();
  connected_ = false;
  ResetAttachmentFacts();
  if (db_handle_ != 0) {
    const ISC_STATUS result = library_->isc_detach_database(status_, &db_handle_);
    db_handle_ = 0;
    if (result != 0) RaiseStatusError(*library_, status_, options_.use_unicode);
  }
}

}  // namespace orv
