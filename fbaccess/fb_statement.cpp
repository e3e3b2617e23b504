/*
 * Wraps one Firebird DSQL statement in the client library's XSQLDA interface. Prepare allocates
 * the handle and prepares the text, then describes result columns and parameters in two passes:
 * first into a one-variable area, then into a larger one when the server reports more. It also
 * reads the statement type. Execute and ExecuteReturning bind SqlValues into a fresh input area
 * that lives only for that call. Fetch and ExecuteReturning read results through output_, whose
 * buffers the prepared handle writes into, so output_ must not be rebuilt between Prepare and the
 * last Fetch. Blobs are copied whole, in segments, through ReadBlob and WriteBlob.
 */
#include "fbaccess/fb_statement.h"

#include <cstdio>
#include <cstring>

#include "fbaccess/status_error.h"

namespace orv {

// Holds an XSQLDA in a byte vector sized by XSQLDA_LENGTH. The count is raised to at least 1, so a
// statement with no columns or no parameters still gets a valid area to describe into.
struct SqlStatement::Area {
  explicit Area(int count) : memory(XSQLDA_LENGTH(count < 1 ? 1 : count), 0) {
    sqlda()->version = SQLDA_VERSION1;
    sqlda()->sqln = static_cast<ISC_SHORT>(count < 1 ? 1 : count);
  }
  XSQLDA* sqlda() { return reinterpret_cast<XSQLDA*>(memory.data()); }
  // Gives every variable a data buffer of its described size and a null indicator.
  void Allocate() {
    const int count = sqlda()->sqld;
    buffers.assign(count, {});
    indicators.assign(count, 0);
    for (int i = 0; i < count; ++i) {
      XSQLVAR& var = sqlda()->sqlvar[i];
      size_t size = static_cast<size_t>(var.sqllen);
      if ((var.sqltype & ~1) == SQL_VARYING) size += 2;
      buffers[i].assign(size < 8 ? 8 : size, 0);
      var.sqldata = buffers[i].data();
      var.sqlind = &indicators[i];
    }
  }
  std::vector<char> memory;
  std::vector<std::vector<char>> buffers;
  std::vector<ISC_SHORT> indicators;
};

namespace {

// Clamps the length into 0..31 before copying. A reported length of 40 yields 31 bytes, and a
// negative one yields an empty name.
std::string Name(const char* text, int length) {
  return std::string(text, static_cast<size_t>(std::max(0, std::min(length, 31))));
}

SqlColumn Describe(const XSQLVAR& var) {
  SqlColumn column;
  column.name = Name(var.aliasname, var.aliasname_length);
  column.sql_name = Name(var.sqlname, var.sqlname_length);
  column.relation = Name(var.relname, var.relname_length);
  // Expressions without an alias can have an empty alias name, so the table column's name is used
  // instead.
  if (column.name.empty()) column.name = column.sql_name;
  column.type = var.sqltype & ~1;
  column.subtype = var.sqlsubtype;
  column.scale = var.sqlscale;
  column.length = var.sqllen;
  // The low bit of sqltype marks a nullable column; type keeps only the other bits.
  column.nullable = (var.sqltype & 1) != 0;
  return column;
}

// Copies through memcpy so that values in the byte buffers are read without alignment or aliasing
// assumptions.
template <typename T>
T Load(const char* data) {
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

}  // namespace

SqlStatement::SqlStatement(TFBAttachment& attachment, TFBTransaction& transaction)
    : attachment_(attachment), transaction_(transaction) {}

SqlStatement::~SqlStatement() {
  Release();
}

// Also runs from the destructor, so the status is ignored rather than thrown. It drops the handle
// only while the attachment is still attached, and always forgets the cursor.
void SqlStatement::Release() {
  if (handle_ != 0 && attachment_.Attached()) {
    ISC_STATUS_ARRAY ignored;
    attachment_.Library().isc_dsql_free_statement(ignored, &handle_, DSQL_drop);
  }
  handle_ = 0;
  cursor_open_ = false;
}

void SqlStatement::Check(ISC_STATUS result) {
  if (result != 0) RaiseStatusError(attachment_.Library(), status_);
}

// Release first, so one SqlStatement can be prepared again with new text.
void SqlStatement::Prepare(const std::string& sql) {
  Release();
  TFBClientLibrary& lib = attachment_.Library();
  const auto dialect = static_cast<unsigned short>(attachment_.EffectiveDialect());
  Check(lib.isc_dsql_alloc_statement2(status_, attachment_.DatabaseHandle(), &handle_));
  output_ = std::make_unique<Area>(1);
  // The length is passed to the library as an unsigned short, so longer text is rejected before
  // the call.
  if (sql.size() > 65535) throw Error("Statement too long");
  Check(lib.isc_dsql_prepare(status_, transaction_.Handle(), &handle_,
                             static_cast<unsigned short>(sql.size()), sql.data(), dialect,
                             output_->sqlda()));
  // Example: a SELECT * of 7 columns leaves sqld 7 in the one-variable area. A 7-variable area is
  // then built and described again.
  if (output_->sqlda()->sqld > output_->sqlda()->sqln) {
    output_ = std::make_unique<Area>(output_->sqlda()->sqld);
    Check(lib.isc_dsql_describe(status_, &handle_, dialect, output_->sqlda()));
  }
  output_->Allocate();
  columns_.clear();
  for (int i = 0; i < output_->sqlda()->sqld; ++i) {
    columns_.push_back(Describe(output_->sqlda()->sqlvar[i]));
  }

  // The same two-pass describe for parameters: the one-variable area only reveals the count. The
  // second describe is skipped when there are none.
  Area input(1);
  Check(lib.isc_dsql_describe_bind(status_, &handle_, dialect, input.sqlda()));
  const int count = input.sqlda()->sqld;
  Area all(count);
  if (count > 0) Check(lib.isc_dsql_describe_bind(status_, &handle_, dialect, all.sqlda()));
  parameters_.clear();
  for (int i = 0; i < count; ++i) parameters_.push_back(Describe(all.sqlda()->sqlvar[i]));

  const char item = isc_info_sql_stmt_type;
  char answer[64] = {};
  Check(lib.isc_dsql_sql_info(status_, &handle_, 1, &item, sizeof answer, answer));
  statement_type_ = 0;
  // Answer layout: item code, 2-byte little-endian length, then the value in little-endian bytes,
  // of which at most 4 are used. When the item is absent the type stays 0, and Execute then opens
  // no cursor.
  if (answer[0] == isc_info_sql_stmt_type) {
    const int length =
        static_cast<unsigned char>(answer[1]) | (static_cast<unsigned char>(answer[2]) << 8);
    for (int i = 0; i < length && i < 4; ++i) {
      statement_type_ |= static_cast<unsigned char>(answer[3 + i]) << (8 * i);
    }
  }
}

std::unique_ptr<SqlStatement::Area> SqlStatement::BindParameters(
    const std::vector<SqlValue>& parameters) {
  // One value per described parameter, in order. An empty list yields no area, and the execute
  // calls pass a null descriptor.
  if (parameters.size() != parameters_.size()) throw Error("Parameter count mismatch");
  if (parameters.empty()) return nullptr;
  auto area = std::make_unique<Area>(static_cast<int>(parameters.size()));
  XSQLDA* sqlda = area->sqlda();
  sqlda->sqld = sqlda->sqln;
  area->buffers.resize(parameters.size());
  area->indicators.assign(parameters.size(), 0);
  for (size_t i = 0; i < parameters.size(); ++i) {
    const SqlColumn& described = parameters_[i];
    const SqlValue& value = parameters[i];
    XSQLVAR& var = sqlda->sqlvar[i];
    std::vector<char>& data = area->buffers[i];
    var.sqlind = &area->indicators[i];
    // The bound type follows the value's kind, not the described type, and the server converts.
    // Scale and subtype are reset because the area is reused per variable.
    var.sqlscale = 0;
    var.sqlsubtype = 0;
    switch (value.kind) {
      case SqlValue::Kind::kNull:
        // NULL is sent as nullable TEXT with indicator -1. Its data is never read, but it still
        // gets a buffer.
        var.sqltype = SQL_TEXT + 1;
        var.sqllen = 1;
        data.assign(8, 0);
        area->indicators[i] = -1;
        break;
      case SqlValue::Kind::kText:
        // Text for a blob column is first written as a new blob in the same transaction, and only
        // its id is bound. This is how text longer than the 32767 limit below can be stored.
        if (described.type == SQL_BLOB) {
          const ISC_QUAD id = WriteBlob(value.text);
          var.sqltype = SQL_BLOB + 1;
          var.sqlsubtype = static_cast<ISC_SHORT>(described.subtype);
          var.sqllen = sizeof(ISC_QUAD);
          data.assign(sizeof(ISC_QUAD), 0);
          std::memcpy(data.data(), &id, sizeof id);
        } else {
          if (value.text.size() > 32767) throw Error("Text value too long");
          var.sqltype = SQL_TEXT + 1;
          // The described subtype is copied only for text columns, so the server reads the bytes
          // with that column's subtype.
          if (described.type == SQL_TEXT || described.type == SQL_VARYING) {
            var.sqlsubtype = static_cast<ISC_SHORT>(described.subtype);
          }
          // The length is the byte count, so sqllen bounds the data and the appended zero is not
          // sent.
          var.sqllen = static_cast<ISC_SHORT>(value.text.size());
          data.assign(value.text.begin(), value.text.end());
          data.push_back(0);
        }
        break;
      case SqlValue::Kind::kInteger:
        var.sqltype = SQL_INT64 + 1;
        var.sqlscale = static_cast<ISC_SHORT>(value.scale);
        var.sqllen = sizeof(int64_t);
        data.assign(sizeof(int64_t), 0);
        std::memcpy(data.data(), &value.integer, sizeof value.integer);
        break;
      case SqlValue::Kind::kTimestamp:
        var.sqltype = SQL_TIMESTAMP + 1;
        var.sqllen = sizeof(ISC_TIMESTAMP);
        data.assign(sizeof(ISC_TIMESTAMP), 0);
        std::memcpy(data.data(), &value.timestamp, sizeof value.timestamp);
        break;
    }
    // Set after the switch, since each case has just reassigned the buffer.
    var.sqldata = data.data();
  }
  return area;
}

void SqlStatement::Execute(const std::vector<SqlValue>& parameters) {
  // Binds before closing the old cursor, so a bind error leaves a previous cursor open.
  auto input = BindParameters(parameters);
  CloseCursor();
  Check(attachment_.Library().isc_dsql_execute(
      status_, transaction_.Handle(), &handle_,
      static_cast<unsigned short>(attachment_.EffectiveDialect()),
      input ? input->sqlda() : nullptr));
  // Only SELECT and SELECT FOR UPDATE leave a cursor; CloseCursor and the next Execute rely on
  // this flag.
  cursor_open_ = statement_type_ == isc_info_sql_stmt_select ||
                 statement_type_ == isc_info_sql_stmt_select_for_upd;
}

bool SqlStatement::Fetch(std::vector<SqlValue>* row) {
  const ISC_STATUS result = attachment_.Library().isc_dsql_fetch(
      status_, &handle_, static_cast<unsigned short>(attachment_.EffectiveDialect()),
      output_->sqlda());
  // Per the header's contract, 100 from the fetch ends the result and is not raised. Any other
  // nonzero status throws.
  if (result == 100) return false;
  Check(result);
  row->clear();
  for (int i = 0; i < output_->sqlda()->sqld; ++i) {
    row->push_back(ReadColumn(output_->sqlda()->sqlvar[i]));
  }
  return true;
}

// isc_dsql_execute2 fills output_ in the same call, so no cursor is opened and cursor_open_ is
// left unchanged.
std::vector<SqlValue> SqlStatement::ExecuteReturning(const std::vector<SqlValue>& parameters) {
  auto input = BindParameters(parameters);
  Check(attachment_.Library().isc_dsql_execute2(
      status_, transaction_.Handle(), &handle_,
      static_cast<unsigned short>(attachment_.EffectiveDialect()), input ? input->sqlda() : nullptr,
      output_->sqlda()));
  std::vector<SqlValue> row;
  for (int i = 0; i < output_->sqlda()->sqld; ++i) {
    row.push_back(ReadColumn(output_->sqlda()->sqlvar[i]));
  }
  return row;
}

int64_t SqlStatement::InsertedRows() {
  const char item = isc_info_sql_records;
  char answer[128] = {};
  Check(
      attachment_.Library().isc_dsql_sql_info(status_, &handle_, 1, &item, sizeof answer, answer));
  // Returns 0 when the server answers without the records item.
  if (answer[0] != isc_info_sql_records) return 0;
  // Sub-items: code, 16-bit length, value; up to isc_info_end.
  size_t position = 3;
  while (position + 3 <= sizeof answer && answer[position] != isc_info_end) {
    const int code = static_cast<unsigned char>(answer[position]);
    const int length = static_cast<unsigned char>(answer[position + 1]) |
                       (static_cast<unsigned char>(answer[position + 2]) << 8);
    int64_t value = 0;
    for (int i = 0; i < length && i < 8 && position + 3 + i < sizeof answer; ++i) {
      value |= int64_t{static_cast<unsigned char>(answer[position + 3 + i])} << (8 * i);
    }
    if (code == isc_info_req_insert_count) return value;
    position += 3 + static_cast<size_t>(length);
  }
  return 0;
}

void SqlStatement::CloseCursor() {
  if (!cursor_open_) return;
  // Cleared before the call, so a failing close is not retried on the next Execute.
  cursor_open_ = false;
  Check(attachment_.Library().isc_dsql_free_statement(status_, &handle_, DSQL_close));
}

SqlValue SqlStatement::ReadColumn(const XSQLVAR& var) {
  // A value is NULL only for a nullable column with a negative indicator.
  if ((var.sqltype & 1) && var.sqlind && *var.sqlind < 0) return SqlValue();
  const char* data = var.sqldata;
  switch (var.sqltype & ~1) {
    case SQL_TEXT:
      // CHAR keeps its padding blanks here. Trimming is left to the reader of the value.
      return SqlValue::Text(std::string(data, static_cast<size_t>(var.sqllen)));
    case SQL_VARYING: {
      // VARYING data starts with a 2-byte length; the text follows it.
      const auto length = Load<ISC_USHORT>(data);
      return SqlValue::Text(std::string(data + 2, length));
    }
    case SQL_SHORT:
      return SqlValue::Integer(Load<int16_t>(data), var.sqlscale);
    case SQL_LONG:
      return SqlValue::Integer(Load<int32_t>(data), var.sqlscale);
    case SQL_INT64:
      return SqlValue::Integer(Load<int64_t>(data), var.sqlscale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    // Floating columns become text with 15 significant digits, not a number with a scale.
    case SQL_D_FLOAT: {
      const double number =
          (var.sqltype & ~1) == SQL_FLOAT ? Load<float>(data) : Load<double>(data);
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.15g", number);
      return SqlValue::Text(buffer);
    }
    case SQL_TIMESTAMP:
      return SqlValue::Timestamp(Load<ISC_TIMESTAMP>(data));
    case SQL_TYPE_DATE:
      // A DATE becomes a timestamp at time zero.
      return SqlValue::Timestamp({Load<ISC_DATE>(data), 0});
    case SQL_TYPE_TIME: {
      const LocalTime t = DecodeTimestamp({0, Load<ISC_TIME>(data)});
      char buffer[16];
      // A TIME becomes "hh:mm:ss" text, and its fraction is dropped.
      std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
      return SqlValue::Text(buffer);
    }
    case SQL_BOOLEAN:
      return SqlValue::Text(Load<FB_BOOLEAN>(data) ? "True" : "False");
    case SQL_BLOB:
      return SqlValue::Text(ReadBlob(Load<ISC_QUAD>(data)));
    case SQL_NULL:
      return SqlValue();
    default:
      throw Error("Unsupported column type " + std::to_string(var.sqltype & ~1));
  }
}

// Reads the whole blob into memory. isc_segment marks a partial segment, whose bytes are still
// appended. On any other error the blob is closed, with that status ignored, and the captured
// error is thrown.
std::string SqlStatement::ReadBlob(ISC_QUAD id) {
  TFBClientLibrary& lib = attachment_.Library();
  isc_blob_handle blob = 0;
  Check(lib.isc_open_blob2(status_, attachment_.DatabaseHandle(), transaction_.Handle(), &blob, &id,
                           0, nullptr));
  std::string text;
  char segment[32768];
  for (;;) {
    unsigned short length = 0;
    const ISC_STATUS result = lib.isc_get_segment(status_, &blob, &length, sizeof segment, segment);
    if (result == isc_segstr_eof) break;
    if (result != 0 && result != isc_segment) {
      ISC_STATUS_ARRAY ignored;
      EFBError error = StatusError(lib, status_);
      lib.isc_close_blob(ignored, &blob);
      throw error;
    }
    text.append(segment, length);
  }
  Check(lib.isc_close_blob(status_, &blob));
  return text;
}

// Writes the text in 32000-byte segments. Example: 40000 bytes go as 32000 and then 8000. Empty
// text creates an empty blob. A failed segment cancels the blob before the error is thrown.
ISC_QUAD SqlStatement::WriteBlob(const std::string& text) {
  TFBClientLibrary& lib = attachment_.Library();
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  Check(lib.isc_create_blob2(status_, attachment_.DatabaseHandle(), transaction_.Handle(), &blob,
                             &id, 0, nullptr));
  constexpr size_t kSegment = 32000;
  for (size_t position = 0; position < text.size(); position += kSegment) {
    const size_t length = std::min(kSegment, text.size() - position);
    if (lib.isc_put_segment(status_, &blob, static_cast<unsigned short>(length),
                            text.data() + position) != 0) {
      EFBError error = StatusError(lib, status_);
      ISC_STATUS_ARRAY ignored;
      lib.isc_cancel_blob(ignored, &blob);
      throw error;
    }
  }
  Check(lib.isc_close_blob(status_, &blob));
  return id;
}

}  // namespace orv
