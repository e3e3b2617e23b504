// SqlStatement: one DSQL statement on an attachment, run in a transaction on it with the
// attachment's effective SQL dialect. Used by the connection (character set query) and
// by TFBQuery, each with the connection's default transaction; not meant for the
// programs themselves.
#pragma once

#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

#include "fbaccess/fb_attachment.h"
#include "fbaccess/fb_transaction.h"
#include "fbaccess/fb_value.h"

namespace orv {

// A result column or a parameter as the server describes it.
struct SqlColumn {
  std::string name;      // alias (the column name when the SELECT gives none)
  std::string sql_name;  // the table column it comes from
  std::string relation;  // the table it comes from; empty for expressions
  int type = 0;          // SQL_TEXT, SQL_VARYING, ... without the nullable bit
  int subtype = 0;
  int scale = 0;
  int length = 0;  // bytes of the data area (declared length of text columns)
  bool nullable = true;
};

class SqlStatement {
 public:
  SqlStatement(TFBAttachment& attachment, TFBTransaction& transaction);
  ~SqlStatement();
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  // Allocates and prepares, then describes result columns and parameters. The
  // transaction must be active.
  void Prepare(const std::string& sql);
  const std::vector<SqlColumn>& Columns() const { return columns_; }

  // Executes with one value per parameter; a SELECT then has an open cursor.
  void Execute(const std::vector<SqlValue>& parameters);
  // Reads the next row of the cursor; false when the result has ended.
  bool Fetch(std::vector<SqlValue>* row);
  // Executes a statement that returns one row (INSERT ... RETURNING) and gives that row.
  std::vector<SqlValue> ExecuteReturning(const std::vector<SqlValue>& parameters);
  // Rows the last execution inserted, as the server counts them.
  int64_t InsertedRows();
  // Ends the cursor; the statement stays prepared.
  void CloseCursor();

 private:
  struct Area;  // an XSQLDA with its data buffers
  void Release();
  void Check(ISC_STATUS result);
  std::unique_ptr<Area> BindParameters(const std::vector<SqlValue>& parameters);
  SqlValue ReadColumn(const XSQLVAR& var);
  std::string ReadBlob(ISC_QUAD id);
  ISC_QUAD WriteBlob(const std::string& text);

  TFBAttachment& attachment_;
  TFBTransaction& transaction_;
  isc_stmt_handle handle_ = 0;
  ISC_STATUS_ARRAY status_{};
  std::unique_ptr<Area> output_;
  std::vector<SqlColumn> columns_;
  std::vector<SqlColumn> parameters_;
  int statement_type_ = 0;
  bool cursor_open_ = false;
};

}  // namespace orv
