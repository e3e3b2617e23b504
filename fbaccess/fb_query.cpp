/*
 * Implements a buffered dataset over a SELECT, with fields bound to its columns and a way to
 * insert rows. ExecuteSelect resolves the query's own or the default connection, opens it if
 * needed, holds the default transaction, prepares and executes, then reads a first block of rows.
 * Next reads further blocks lazily; rows live in rows_, and order_ gives their sorted view.
 * QueryField reads the current row through CurrentValueOrNull and writes only into new_row_ in
 * insert mode. AppendRow and StoreRow build an INSERT for the SELECT's table, with a generated key
 * when configured, and commit it.
 */
#include "fbaccess/fb_query.h"

#include <ibase.h>

#include <algorithm>
#include <numeric>

#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_error.h"
#include "fbaccess/sql_text.h"
#include "platform/text.h"

namespace orv {
namespace {

// Takes a hold on a transaction for the life of the object.
class Hold {
 public:
  // Pairs AddHold with ReleaseHold, so the hold is released even when a statement call throws.
  explicit Hold(TFBTransaction& transaction) : transaction_(transaction) { transaction_.AddHold(); }
  ~Hold() { transaction_.ReleaseHold(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  TFBTransaction& transaction_;
};

// Rows read from the server's cursor per block.
constexpr int kFetchRows = 25;

bool IsNumeric(int type) {
  return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64 || type == SQL_FLOAT ||
         type == SQL_DOUBLE || type == SQL_D_FLOAT;
}

bool IsText(int type) {
  return type == SQL_TEXT || type == SQL_VARYING;
}

// The longest prefix of text that holds at most limit characters: bytes for one-byte
// character sets, UTF-8 characters for wider ones.
std::string CutToLength(const std::string& text, size_t limit, bool multibyte) {
  // For one-byte sets the byte count is the character count.
  if (!multibyte) return text.size() > limit ? text.substr(0, limit) : text;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Any byte not of the form 10xxxxxx starts a character. Cutting when limit characters are
    // already counted keeps whole characters: for "aé" with limit 1, 'a' makes the count 1, and
    // the lead byte of é then returns "a".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (characters == limit) return text.substr(0, i);
      ++characters;
    }
  }
  return text;
}

// The table name as the server reports it in a column's relation.
std::string PlainTableName(const std::string& identifier) {
  // Strips the enclosing double quotes, so "\"Order\"" becomes Order; an unquoted name is returned
  // unchanged.
  if (identifier.size() >= 2 && identifier.front() == '"') {
    return identifier.substr(1, identifier.size() - 2);
  }
  return identifier;
}

}  // namespace

// --- QueryField --------------------------------------------------------------------

const SqlValue& QueryField::Value() const {
  // Shared null returned when there is no current row, so readers see null instead of failing.
  static const SqlValue kNull;
  const SqlValue* value = query_.CurrentValueOrNull(index_);
  return value ? *value : kNull;
}

SqlValue& QueryField::MutableValue() {
  // Only insert mode may write; existing rows are read-only through fields.
  if (!query_.inserting_) throw EDatabaseError("Dataset not in insert mode");
  return query_.new_row_[index_];
}

bool QueryField::IsNull() const {
  return Value().IsNull();
}

std::string QueryField::AsString() const {
  return ValueAsText(Value(), column_.type == SQL_TEXT);
}

void QueryField::SetAsString(const std::string& value) {
  SqlValue& target = MutableValue();
  if (IsText(column_.type)) {
    // With no open connection, default facts are used; the max below keeps bytes per character at
    // least 1.
    const CharacterSetFacts& facts =
        query_.open_connection_ ? query_.open_connection_->CharsetFacts() : CharacterSetFacts();
    const int bytes_per_char = std::max(1, facts.bytes_per_char);
    // column_.length counts bytes, so dividing by bytes per character gives the character limit.
    // For example, 40 bytes in a 4-byte set allow 10 UTF-8 characters.
    const size_t limit = static_cast<size_t>(column_.length / bytes_per_char);
    target = SqlValue::Text(CutToLength(value, limit, bytes_per_char > 1));
  } else {
    // Non-text columns store the given text unchanged.
    target = SqlValue::Text(value);
  }
}

void QueryField::SetAsDateTime(const LocalTime& value) {
  MutableValue() = SqlValue::Timestamp(EncodeTimestamp(value));
}

// --- TFBQuery --------------------------------------------------------------------

TFBQuery::TFBQuery() = default;

TFBQuery::~TFBQuery() {
  try {
    Close();
  } catch (const Error&) {
    // Released anyway; the server frees the statement with the attachment.
  }
  if (connection_) connection_->Unregister(this);
  // The opened connection differs from connection_ when the default connection was used; it was
  // registered separately and is unregistered here too.
  if (open_connection_ && open_connection_ != connection_) open_connection_->Unregister(this);
}

void TFBQuery::SetConnection(TFBConnection* connection) {
  if (connection == connection_) return;
  // The query is closed before switching, so it never stays active on a connection it no longer
  // names.
  Close();
  if (connection_) connection_->Unregister(this);
  connection_ = connection;
  if (connection_) connection_->Register(this);
}

void TFBQuery::SetSQL(const std::string& sql) {
  // Changing the SQL closes any open result.
  Close();
  sql_ = sql;
}

void TFBQuery::SetKeyGenerator(const std::string& name) {
  key_generator_ = TrimText(name);
}

void TFBQuery::SetIndexFieldNames(const std::string& names) {
  index_fields_ = SplitList(names, ';');
  // Only the rows fetched so far are sorted; blocks fetched later are sorted in by Next.
  if (active_) SortRows();
}

void TFBQuery::ConnectionReleased(TFBConnection* connection) {
  // The connection is being destroyed, so state is dropped without releasing the hold or
  // unregistering.
  if (open_connection_ == connection) {
    statement_.reset();
    fields_.clear();
    rows_.clear();
    order_.clear();
    active_ = inserting_ = false;
    eof_ = true;
    open_connection_ = nullptr;
  }
  if (connection_ == connection) connection_ = nullptr;
}

TFBConnection& TFBQuery::ResolveConnection() {
  // A query without its own connection uses the earliest existing connection.
  TFBConnection* connection = connection_ ? connection_ : TFBConnection::DefaultConnection();
  if (!connection) throw EDatabaseError("Connection is not defined");
  return *connection;
}

void TFBQuery::ExecuteSelect() {
  Close();
  TFBConnection& connection = ResolveConnection();
  if (!connection.Connected()) connection.OpenConnection();
  TFBTransaction& transaction = connection.DefaultTransaction();
  // The hold keeps the default transaction open for the cursor. Until active_ is set, the catch
  // below releases it directly.
  transaction.AddHold();
  try {
    auto statement =
        std::make_unique<SqlStatement>(connection.Attachment(), connection.DefaultTransaction());
    statement->Prepare(sql_);
    fields_.clear();
    const auto& columns = statement->Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
      auto field = std::unique_ptr<QueryField>(new QueryField(*this, columns[i], i));
      // Required only when the column is not nullable and belongs to a table; expression columns
      // have an empty relation.
      field->required_ = !columns[i].nullable && !columns[i].relation.empty();
      fields_.push_back(std::move(field));
    }
    statement->Execute({});
    // The member takes ownership only after Execute succeeds.
    statement_ = std::move(statement);
    open_connection_ = &connection;
    // Registering with the default connection too makes the query close with it; Close and the
    // destructor undo this.
    if (open_connection_ != connection_) open_connection_->Register(this);
    active_ = true;
    server_done_ = false;
    // A key filled by a generator need not be set by the user before StoreRow.
    if (QueryField* key = KeyGeneratorField()) key->required_ = false;
    FetchBlock();
    SortRows();
    First();
  } catch (...) {
    fields_.clear();
    rows_.clear();
    order_.clear();
    // Once active_ is set, Close releases the hold and unregisters; before that, only the
    // statement and the hold need undoing.
    if (active_) {
      Close();
    } else {
      statement_.reset();
      transaction.ReleaseHold();
    }
    throw;
  }
}

bool TFBQuery::FetchBlock() {
  if (server_done_ || !statement_) return false;
  int fetched = 0;
  std::vector<SqlValue> row;
  // Reads at most kFetchRows rows. A false Fetch marks the server cursor exhausted, and the result
  // tells whether any row arrived.
  while (fetched < kFetchRows) {
    if (!statement_->Fetch(&row)) {
      server_done_ = true;
      break;
    }
    rows_.push_back(row);
    ++fetched;
  }
  return fetched > 0;
}

void TFBQuery::SortRows() {
  // order_ maps positions to indexes in rows_. Starting as 0..n-1 keeps fetch order when there are
  // no index fields.
  order_.resize(rows_.size());
  std::iota(order_.begin(), order_.end(), 0);
  if (index_fields_.empty()) return;
  std::vector<size_t> columns;
  // FieldByName raises for an index name that matches no field.
  for (const std::string& name : index_fields_) columns.push_back(FieldByName(name).index_);
  // The stable sort keeps fetch order among rows with equal keys, comparing column by column.
  std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
    for (size_t column : columns) {
      const int c = CompareValues(rows_[a][column], rows_[b][column]);
      if (c != 0) return c < 0;
    }
    return false;
  });
}

void TFBQuery::First() {
  inserting_ = false;
  position_ = 0;
  eof_ = order_.empty();
}

void TFBQuery::MoveTo(size_t row) {
  // Finds where a rows_ index now sits in the sorted view.
  position_ = static_cast<size_t>(std::find(order_.begin(), order_.end(), row) - order_.begin());
}

void TFBQuery::Next() {
  inserting_ = false;
  if (eof_) return;
  if (position_ + 1 < order_.size()) {
    ++position_;
    return;
  }
  if (!server_done_) {
    // Remembers the current row's index, because sorting after a fetch may move it.
    const size_t current = order_[position_];
    if (FetchBlock()) {
      SortRows();
      // For example: at the last of 25 rows, a block of 25 more is fetched and sorted, the current
      // row is found again, and the cursor steps one past it.
      MoveTo(current);
      if (position_ + 1 < order_.size()) {
        ++position_;
        return;
      }
    }
  }
  eof_ = true;
}

void TFBQuery::Close() {
  if (!active_) return;
  active_ = false;
  inserting_ = false;
  eof_ = true;
  statement_.reset();
  fields_.clear();
  rows_.clear();
  order_.clear();
  new_row_.clear();
  // The pointer is cleared first, so the dataset no longer refers to the connection once the hold
  // is released.
  TFBConnection* connection = open_connection_;
  open_connection_ = nullptr;
  if (connection) {
    connection->DefaultTransaction().ReleaseHold();
    // Unregisters only when the registration came from ExecuteSelect, not from SetConnection.
    if (connection != connection_) connection->Unregister(this);
  }
}

QueryField* TFBQuery::FindField(const std::string& name) {
  for (auto& field : fields_) {
    if (SameTextIgnoringCase(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

QueryField& TFBQuery::FieldByName(const std::string& name) {
  if (QueryField* field = FindField(name)) return *field;
  throw EDatabaseError((name_.empty() ? "" : name_ + ": ") + "Field '" + name + "' not found");
}

const SqlValue* TFBQuery::CurrentValueOrNull(size_t index) const {
  // In insert mode, fields show the row being built.
  if (inserting_) return &new_row_[index];
  if (order_.empty()) return nullptr;
  // The position is clamped to the last row, so reads at eof see the last row.
  return &rows_[order_[std::min(position_, order_.size() - 1)]][index];
}

QueryField* TFBQuery::KeyGeneratorField() {
  if (key_generator_.empty()) return nullptr;
  // The key is the first name in key_fields_; a generator applies only when both a generator name
  // and a key field are set.
  const std::vector<std::string> keys = SplitList(key_fields_, ';');
  return keys.empty() ? nullptr : FindField(keys.front());
}

// Runs the generator query and returns its value.
SqlValue TFBQuery::NextGeneratorValue(TFBConnection& connection) {
  last_generator_query_ = GeneratorQueryText(SqlIdentifier(key_generator_), generator_step_);
  // Holds the transaction while the generator query runs.
  Hold statement_hold(connection.DefaultTransaction());
  SqlStatement query(connection.Attachment(), connection.DefaultTransaction());
  query.Prepare(last_generator_query_);
  query.Execute({});
  std::vector<SqlValue> row;
  if (!query.Fetch(&row) || row.empty()) throw EDatabaseError("Generator gave no value");
  query.CloseCursor();
  return row[0];
}

void TFBQuery::AppendRow() {
  if (!active_) throw EDatabaseError("Cannot perform this operation on a closed dataset");
  std::vector<SqlValue> row(fields_.size(), SqlValue());
  last_generator_query_.clear();
  QueryField* key = KeyGeneratorField();
  // In gmInsert mode the generator runs at append time, and only for numeric keys.
  if (key && generator_mode_ == GeneratorMode::gmInsert && IsNumeric(key->Column().type)) {
    row[key->index_] = NextGeneratorValue(*open_connection_);
  }
  new_row_ = std::move(row);
  inserting_ = true;
}

void TFBQuery::StoreRow() {
  if (!inserting_) throw EDatabaseError("Dataset not in insert mode");
  for (auto& field : fields_) {
    // Required fields were set in ExecuteSelect; a generated key was exempted there.
    if (field->Required() && new_row_[field->index_].IsNull()) {
      throw EDatabaseError("Field '" + field->FieldName() + "' must have a value");
    }
  }
  TFBConnection& connection = *open_connection_;
  TFBTransaction& transaction = connection.DefaultTransaction();
  // One hold covers the whole store, including any generator query.
  Hold store_hold(transaction);

  QueryField* key = KeyGeneratorField();
  const bool post_mode = generator_mode_ == GeneratorMode::gmPost;
  // In post mode, servers of major version 2 or later get the key through RETURNING; older ones
  // get it from a separate generator query before the insert.
  const bool returning = key && post_mode && connection.ServerMajorVersion() >= 2;
  const std::string generator = SqlIdentifier(key_generator_);
  if (post_mode) last_generator_query_.clear();
  if (!returning && key && post_mode && IsNumeric(key->Column().type)) {
    new_row_[key->index_] = NextGeneratorValue(connection);
  }

  const std::string table_text = TableOfSelect(sql_);
  if (table_text.empty()) throw EDatabaseError("The SELECT names no table to store the row in");
  const std::string table = SqlIdentifier(table_text);
  // Quotes are stripped so the name can be compared with the relation names the server reports for
  // columns.
  const std::string relation = PlainTableName(table);
  std::vector<std::string> columns;
  std::vector<SqlValue> values;
  std::string key_column;
  for (auto& field : fields_) {
    // Only columns of that table go into the INSERT; columns from other tables and expressions are
    // skipped.
    if (field->Column().relation != relation) continue;
    const std::string column = SqlIdentifier(field->Column().sql_name);
    // With RETURNING, the key column is listed with no value bound, and the generator name goes to
    // InsertReturningText.
    if (returning && field.get() == key) {
      key_column = column;
      columns.push_back(column);
      continue;
    }
    // Null values are left out of the statement entirely.
    if (new_row_[field->index_].IsNull()) continue;
    columns.push_back(column);
    values.push_back(new_row_[field->index_]);
  }
  if (columns.empty()) throw EDatabaseError("The row has no value to store");
  last_insert_ = returning ? InsertReturningText(table, columns, key_column, generator)
                           : InsertText(table, columns);

  {
    Hold statement_hold(transaction);
    SqlStatement insert(connection.Attachment(), connection.DefaultTransaction());
    insert.Prepare(last_insert_);
    if (returning) {
      const std::vector<SqlValue> returned = insert.ExecuteReturning(values);
      // The value the server returns replaces the key in the stored row.
      if (!returned.empty()) new_row_[key->index_] = returned[0];
    } else {
      insert.Execute(values);
      const int64_t inserted = insert.InsertedRows();
      // Exactly one row must be inserted; any other count raises with that count.
      if (inserted != 1) {
        throw EDatabaseError("Update failed. Found " + std::to_string(inserted) + " records");
      }
    }
    transaction.CommitStoredWork();
  }
  // The stored row joins the buffer, is sorted in and becomes the current row.
  rows_.push_back(std::move(new_row_));
  new_row_.clear();
  inserting_ = false;
  SortRows();
  MoveTo(rows_.size() - 1);
  eof_ = false;
}

}  // namespace orv
