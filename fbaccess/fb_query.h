// TFBQuery: a SELECT over a connection whose rows are read by column name, and, on a
// SELECT of one table, a new row stored with an INSERT the query writes itself, taking
// the row's key from a server generator.
//
// Use: set the connection (none: the default connection), SQL and the key settings on
// the closed query; ExecuteSelect(); then read rows (First, Eof, FieldByName(...)
// .AsString(), Next) or AppendRow(), set columns by name, StoreRow(); finally Close().
//
// Rows come from the server in blocks of 25, only as far as the caller moves;
// IndexFieldNames orders the rows held, on the client only. All statements run in
// the connection's default transaction; StoreRow commits with commit retaining, so the
// transaction stays active and a later close of the connection loses no stored row.
//
// StoreRow writes, on a Firebird 2 or later server, one INSERT whose key item is
// "NEXT VALUE FOR <generator>" and which returns the key ("RETURNING"); on an older
// server it first runs "SELECT GEN_ID(<generator>, <step>) FROM RDB$DATABASE" and then
// an INSERT with a "?" for every listed column. Columns left NULL are not listed.
//
// Errors: EDatabaseError "Connection is not defined", "Field 'X' not found" (prefixed by
// the query's name and ": " when it has one), "Field 'X' must have a value",
// "Update failed. Found N records"; EFBError when the server refuses a statement. After
// an error nothing is committed or rolled back by the query; a failed StoreRow leaves
// the begun row on the client, not in the database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fbaccess/fb_connection.h"
#include "fbaccess/fb_statement.h"
#include "fbaccess/fb_value.h"
#include "platform/env.h"

namespace orv {

class TFBQuery;

enum class GeneratorMode { gmInsert, gmPost };

// One column of an open query, giving access to its value in the current row.
class QueryField {
 public:
  const std::string& FieldName() const { return column_.name; }
  const SqlColumn& Column() const { return column_; }
  bool Required() const { return required_; }
  bool IsNull() const;
  // The value as text: NULL reads as empty; fixed-length text without its trailing
  // blanks; variable-length text as stored; numbers in decimal; date-times as
  // "yyyy-mm-dd hh:nn:ss".
  std::string AsString() const;
  // Sets the value in the current row; text longer than a text column's declared length
  // is cut to that length.
  void SetAsString(const std::string& value);
  // Sets the local date and time, stored unchanged.
  void SetAsDateTime(const LocalTime& value);

 private:
  friend class TFBQuery;
  const SqlValue& Value() const;
  QueryField(TFBQuery& query, SqlColumn column, size_t index)
      : query_(query), column_(std::move(column)), index_(index) {}
  SqlValue& MutableValue();
  TFBQuery& query_;
  SqlColumn column_;
  size_t index_;
  bool required_ = false;
};

class TFBQuery : public ConnectionUser {
 public:
  TFBQuery();
  ~TFBQuery();
  TFBQuery(const TFBQuery&) = delete;
  TFBQuery& operator=(const TFBQuery&) = delete;

  // --- Settings (change them while the query is closed) ----------------------
  void SetConnection(TFBConnection* connection);
  void SetSQL(const std::string& sql);
  // A name that prefixes "field not found" messages ("qGetUsers: ...").
  void SetName(const std::string& name) { name_ = name; }
  void SetKeyFields(const std::string& names) { key_fields_ = names; }
  void SetKeyGenerator(const std::string& name);
  void SetGeneratorStep(int step) { generator_step_ = step; }
  void SetGeneratorMode(GeneratorMode mode) { generator_mode_ = mode; }
  void SetIndexFieldNames(const std::string& names);

  // --- Reading ---------------------------------------------------------------
  void ExecuteSelect();
  bool Active() const { return active_; }
  void First();
  void Next();
  // True when there is no row or the query moved past the last one.
  bool Eof() const { return eof_; }
  // Ends the result and drops the held rows (a begun row too).
  void Close();
  // Rows held on the client so far.
  size_t RowsHeld() const { return rows_.size(); }
  // Column of the result by name, ignoring letter case.
  QueryField& FieldByName(const std::string& name);
  QueryField* FindField(const std::string& name);

  // --- Storing a row ----------------------------------------------------------
  void AppendRow();
  void StoreRow();
  bool Inserting() const { return inserting_; }
  // The INSERT text of the last StoreRow (for the log and the tests).
  const std::string& LastInsertText() const { return last_insert_; }
  // The generator query of the last AppendRow (gmInsert) or StoreRow (gmPost); empty
  // when none was run.
  const std::string& LastGeneratorQuery() const { return last_generator_query_; }

  // --- As a user of its connection -------------------------------------------
  void CloseForConnection() override { Close(); }
  void ConnectionReleased(TFBConnection* connection) override;

 private:
  friend class QueryField;
  TFBConnection& ResolveConnection();
  bool FetchBlock();
  void SortRows();
  QueryField* KeyGeneratorField();
  SqlValue NextGeneratorValue(TFBConnection& connection);
  const SqlValue* CurrentValueOrNull(size_t index) const;
  void MoveTo(size_t position);

  TFBConnection* connection_ = nullptr;       // as set
  TFBConnection* open_connection_ = nullptr;  // the one the open query runs on
  std::string sql_;
  std::string name_;
  std::string key_fields_;
  std::string key_generator_;
  int generator_step_ = 1;
  GeneratorMode generator_mode_ = GeneratorMode::gmPost;
  std::vector<std::string> index_fields_;

  std::unique_ptr<SqlStatement> statement_;
  std::vector<std::unique_ptr<QueryField>> fields_;
  std::vector<std::vector<SqlValue>> rows_;  // held rows, in arrival order
  std::vector<size_t> order_;                // rows_ indexes in presentation order
  size_t position_ = 0;                      // index into order_
  bool active_ = false;
  bool server_done_ = false;
  bool eof_ = true;
  bool inserting_ = false;
  std::vector<SqlValue> new_row_;
  std::string last_insert_;
  std::string last_generator_query_;
};

}  // namespace orv
