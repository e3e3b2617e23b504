// A Windows program that loads "fbclient.dll" by that name, as the programs do, and
// drives every family of entry points they resolve against the real server: attach and
// database info, transactions (isc_start_multiple and the variadic
// isc_start_transaction), statements with input and output descriptors, BLOBs, the
// date conversions, error texts, a backup through the service manager into a file named
// by its Windows path, and dropping the database, attached by its Windows path. run_bridge_probe.sh
// makes the database, starts it under Wine and checks on the Linux side what it wrote (the backup
// restored with gbak, the row it inserted).
//
//   bridge_probe.exe SERVER DATABASE DATABASE_DRIVE_PATH BACKUP_DRIVE_PATH USER PASSWORD
//                    [ENTRY...]
//
// DATABASE is the server's path of the database, DATABASE_DRIVE_PATH the same file seen
// from Windows (a drive letter's path), BACKUP_DRIVE_PATH the backup file's.
//
// Every ENTRY named (the entry points the programs bind) must be exported as well.
// Prints one line per step; exits 0 when every check held, 1 at the first that failed.
#include <ibase.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "client_abi_layout.h"

namespace {

// The row the probe inserts, which run_bridge_probe.sh looks for in the restored backup.
constexpr char kRecipient[] = "WINE-BRIDGE";
// The literal is split in two because a hex escape runs on over every hex digit that follows it,
// and the letter after the second escape is one; the split ends the escape there. The attach below
// names WIN1252 as the connection's character set, the set these bytes are in.
constexpr char kSubject[] =
    "Gr\xFC\xDF"
    "e aus Wine";  // WIN1252, the database's set
// WriteBlob writes these two pieces as two BLOB segments of 15 and 19 bytes, and ReadRow expects
// their 34 bytes back joined.
constexpr char kRemarksFirst[] = "First segment, ";
// No split is needed here: the characters after the escapes, 't' and '.', are not hex digits.
constexpr char kRemarksSecond[] = "second segment \xE9t\xE9.";

// The first failed check ends the program with exit code 1, so no later step runs after it; the
// message goes to standard output among the step lines.
[[noreturn]] void Fail(const std::string& what) {
  std::printf("FAILED: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(1);
}

void Check(bool condition, const std::string& what) {
  if (!condition) Fail(what);
}

// The client library's entry points, resolved by name from the loaded module.
struct Client {
  // The loaded library, which every Resolve searches; the Client never frees it.
  HMODULE module = nullptr;
  template <typename F>
  void Resolve(F*& slot, const char* name) {
    // GetProcAddress gives a generic function pointer; the detour through void* turns it into the
    // slot's exact type. A missing name ends the probe at once, so a constructed Client has every
    // slot filled.
    slot = reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    Check(slot != nullptr, std::string("fbclient.dll exports ") + name);
  }
// Each slot takes the type of ibase.h's own declaration, so every call through it is checked
// against the header's prototype.
#define ORV_SLOT(name) decltype(&::name) name = nullptr;
  ORV_SLOT(isc_attach_database)
  ORV_SLOT(isc_detach_database)
  ORV_SLOT(isc_drop_database)
  ORV_SLOT(isc_database_info)
  ORV_SLOT(isc_start_multiple)
  ORV_SLOT(isc_start_transaction)
  ORV_SLOT(isc_commit_transaction)
  ORV_SLOT(isc_rollback_transaction)
  ORV_SLOT(isc_commit_retaining)
  ORV_SLOT(isc_rollback_retaining)
  ORV_SLOT(isc_sqlcode)
  ORV_SLOT(isc_sql_interprete)
  // Spelt out: the header marks isc_interprete deprecated, and the programs still bind it.
  ISC_LONG (*isc_interprete)(ISC_SCHAR*, ISC_STATUS**) = nullptr;
  // StatusText calls this slot for every failed call's message.
  ORV_SLOT(fb_interpret)
  ORV_SLOT(isc_service_attach)
  ORV_SLOT(isc_service_detach)
  ORV_SLOT(isc_service_query)
  ORV_SLOT(isc_service_start)
  ORV_SLOT(isc_dsql_alloc_statement2)
  ORV_SLOT(isc_dsql_prepare)
  ORV_SLOT(isc_dsql_describe)
  ORV_SLOT(isc_dsql_describe_bind)
  ORV_SLOT(isc_dsql_execute)
  ORV_SLOT(isc_dsql_execute2)
  ORV_SLOT(isc_dsql_fetch)
  ORV_SLOT(isc_dsql_free_statement)
  ORV_SLOT(isc_dsql_sql_info)
  ORV_SLOT(isc_create_blob2)
  ORV_SLOT(isc_open_blob2)
  ORV_SLOT(isc_get_segment)
  ORV_SLOT(isc_put_segment)
  ORV_SLOT(isc_close_blob)
  ORV_SLOT(isc_cancel_blob)
  ORV_SLOT(isc_get_client_version)
  ORV_SLOT(isc_get_client_major_version)
  ORV_SLOT(isc_encode_timestamp)
  ORV_SLOT(isc_decode_timestamp)
  ORV_SLOT(isc_encode_sql_date)
  ORV_SLOT(isc_decode_sql_date)
  ORV_SLOT(isc_encode_sql_time)
  ORV_SLOT(isc_decode_sql_time)
#undef ORV_SLOT

  explicit Client(HMODULE loaded) : module(loaded) {
// The name is stringized, so each slot is looked up by its own spelling; the first missing export
// in this list is the one reported.
#define ORV_RESOLVE(name) Resolve(name, #name);
    ORV_RESOLVE(isc_attach_database)
    ORV_RESOLVE(isc_detach_database)
    ORV_RESOLVE(isc_drop_database)
    ORV_RESOLVE(isc_database_info)
    ORV_RESOLVE(isc_start_multiple)
    ORV_RESOLVE(isc_start_transaction)
    ORV_RESOLVE(isc_commit_transaction)
    ORV_RESOLVE(isc_rollback_transaction)
    ORV_RESOLVE(isc_commit_retaining)
    ORV_RESOLVE(isc_rollback_retaining)
    ORV_RESOLVE(isc_sqlcode)
    ORV_RESOLVE(isc_sql_interprete)
    ORV_RESOLVE(isc_interprete)
    ORV_RESOLVE(fb_interpret)
    ORV_RESOLVE(isc_service_attach)
    ORV_RESOLVE(isc_service_detach)
    ORV_RESOLVE(isc_service_query)
    ORV_RESOLVE(isc_service_start)
    ORV_RESOLVE(isc_dsql_alloc_statement2)
    ORV_RESOLVE(isc_dsql_prepare)
    ORV_RESOLVE(isc_dsql_describe)
    ORV_RESOLVE(isc_dsql_describe_bind)
    ORV_RESOLVE(isc_dsql_execute)
    ORV_RESOLVE(isc_dsql_execute2)
    ORV_RESOLVE(isc_dsql_fetch)
    ORV_RESOLVE(isc_dsql_free_statement)
    ORV_RESOLVE(isc_dsql_sql_info)
    ORV_RESOLVE(isc_create_blob2)
    ORV_RESOLVE(isc_open_blob2)
    ORV_RESOLVE(isc_get_segment)
    ORV_RESOLVE(isc_put_segment)
    ORV_RESOLVE(isc_close_blob)
    ORV_RESOLVE(isc_cancel_blob)
    ORV_RESOLVE(isc_get_client_version)
    ORV_RESOLVE(isc_get_client_major_version)
    ORV_RESOLVE(isc_encode_timestamp)
    ORV_RESOLVE(isc_decode_timestamp)
    ORV_RESOLVE(isc_encode_sql_date)
    ORV_RESOLVE(isc_decode_sql_date)
    ORV_RESOLVE(isc_encode_sql_time)
    ORV_RESOLVE(isc_decode_sql_time)
#undef ORV_RESOLVE
  }
};

// The text of a failed call's status vector, through fb_interpret.
std::string StatusText(const Client& client, const ISC_STATUS* status) {
  // All messages of the vector joined by "; "; empty when fb_interpret renders none.
  std::string text;
  char line[512];
  // The cursor starts at the vector's head; fb_interpret advances it past each message it renders
  // and returns that message's length, 0 after the last, which ends the loop. Each message is cut
  // to the 512 bytes of line.
  const ISC_STATUS* cursor = status;
  while (client.fb_interpret(line, sizeof(line), &cursor) > 0) text += std::string(line) + "; ";
  return text;
}

// The entry points return the status vector's error code, 0 on success, so any non-zero result
// ends the probe with the vector's text.
void CheckCall(const Client& client, ISC_STATUS result, const ISC_STATUS* status,
               const std::string& what) {
  if (result != 0) Fail(what + ": " + StatusText(client, status));
}

// A parameter block item: the tag, one length byte, then the value's bytes; a 6-byte user name
// takes 8 bytes. The one length byte holds values of up to 255 bytes.
void AppendItem(std::string& block, char item, const std::string& value) {
  block += item;
  block += static_cast<char>(value.size());
  block += value;
}

// A descriptor with room for n columns.
struct Descriptor {
  // Holds the XSQLDA and its variable array; vector<char>(n) starts every byte at zero, so sqld
  // and every field not set below begin at 0.
  std::vector<char> memory;
  // XSQLDA_LENGTH(n) is the size of the header plus n XSQLVARs; sqln tells the library how many
  // columns fit, while sqld, filled by a describe or set by hand, says how many are used.
  explicit Descriptor(short n) : memory(XSQLDA_LENGTH(n)) {
    xsqlda()->version = SQLDA_VERSION1;
    xsqlda()->sqln = n;
  }
  // The pointer is valid only while the Descriptor lives and its memory is not resized.
  XSQLDA* xsqlda() { return reinterpret_cast<XSQLDA*>(memory.data()); }
  XSQLVAR& var(int i) { return xsqlda()->sqlvar[i]; }
};

// Buffers for a described output descriptor: each column gets its own data and indicator.
struct Row {
  // One buffer per described column; sqldata and sqlind point into these vectors, so the Row must
  // outlive every fetch or execute into the descriptor.
  std::vector<std::vector<char>> data;
  std::vector<short> indicators;
  // Must be built after prepare or describe has filled sqld and sqllen: with sqld still 0 it makes
  // no buffers and binds nothing.
  explicit Row(Descriptor& out) : data(out.xsqlda()->sqld), indicators(out.xsqlda()->sqld) {
    for (int i = 0; i < out.xsqlda()->sqld; ++i) {
      XSQLVAR& var = out.var(i);
      // Two bytes beyond sqllen leave room for a VARCHAR's length prefix, which VarcharOf reads; a
      // VARCHAR(30) column gets 32 bytes.
      data[i].resize(var.sqllen + 2);
      var.sqldata = data[i].data();
      var.sqlind = &indicators[i];
    }
  }
};

// For columns fetched as SQL_VARYING: the buffer starts with a 2-byte length, and the text follows
// it.
std::string VarcharOf(const XSQLVAR& var) {
  const short length = *reinterpret_cast<const short*>(var.sqldata);
  return std::string(var.sqldata + 2, length);
}

int DatabaseDialect(const Client& client, isc_db_handle* database) {
  ISC_STATUS_ARRAY status;
  // The request lists one item and ends with isc_info_end; the answer repeats the item's tag, a
  // 2-byte length low byte first, then the value.
  const char items[] = {isc_info_db_sql_dialect, isc_info_end};
  char buffer[64];
  CheckCall(
      client,
      client.isc_database_info(status, database, sizeof(items), items, sizeof(buffer), buffer),
      status, "isc_database_info");
  Check(buffer[0] == isc_info_db_sql_dialect, "isc_database_info answers the dialect item");
  // For dialect 3 the answer begins with the tag, then 1 and 0 as the length, then 3.
  const int length = static_cast<unsigned char>(buffer[1]) | (buffer[2] << 8);
  Check(length == 1, "the dialect item holds one byte");
  // The dialect's single byte follows the tag and the two length bytes.
  return buffer[3];
}

// One TEB of isc_start_multiple's vector, as the programs build it.
struct TransactionBlock {
  // Fields in the order isc_start_multiple reads each block: the attachment's handle, the length
  // of its parameter block, then the block.
  isc_db_handle* database;
  int tpb_length;
  const char* tpb;
};

// Transaction parameters: version 3 format, read-write, read committed reading the latest
// committed version of a row, and no waiting, so a lock conflict fails at once.
const char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                     isc_tpb_nowait};

// Counts the BUCKSLIPS rows matching the where text inside the given transaction, so its own
// uncommitted rows are counted too.
int CountRows(const Client& client, isc_db_handle* database, isc_tr_handle* transaction,
              const std::string& where) {
  ISC_STATUS_ARRAY status;
  isc_stmt_handle statement = 0;
  CheckCall(client, client.isc_dsql_alloc_statement2(status, database, &statement), status,
            "isc_dsql_alloc_statement2 (count)");
  const std::string sql = "SELECT COUNT(*) FROM BUCKSLIPS WHERE " + where;
  Descriptor out(1);
  // Every prepare here passes dialect 3; passing out makes prepare describe the single output
  // column, which Row needs before it sizes its buffer.
  CheckCall(
      client,
      client.isc_dsql_prepare(status, transaction, &statement, 0, sql.c_str(), 3, out.xsqlda()),
      status, "isc_dsql_prepare " + sql);
  Row row(out);
  // No input descriptor: the query has no parameters; the output descriptor is handed to fetch
  // instead.
  CheckCall(client, client.isc_dsql_execute(status, transaction, &statement, 1, nullptr), status,
            "isc_dsql_execute (count)");
  CheckCall(client, client.isc_dsql_fetch(status, &statement, 1, out.xsqlda()), status,
            "isc_dsql_fetch (count)");
  // The low bit of sqltype only marks a nullable column, so it is masked off before the type is
  // compared.
  Check((out.var(0).sqltype & ~1) == SQL_INT64, "COUNT(*) is a 64-bit integer in dialect 3");
  ISC_INT64 count = 0;
  // memcpy reads the value without depending on the alignment of the char buffer.
  std::memcpy(&count, out.var(0).sqldata, sizeof(count));
  // DSQL_drop closes the open cursor and releases the handle, so each call allocates a fresh
  // statement.
  CheckCall(client, client.isc_dsql_free_statement(status, &statement, DSQL_drop), status,
            "isc_dsql_free_statement (count)");
  // The 64-bit count is narrowed to int.
  return static_cast<int>(count);
}

// The id that isc_create_blob2 fills in is returned for InsertRow to bind to its row in the same
// transaction.
ISC_QUAD WriteBlob(const Client& client, isc_db_handle* database, isc_tr_handle* transaction) {
  ISC_STATUS_ARRAY status;
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  CheckCall(client, client.isc_create_blob2(status, database, transaction, &blob, &id, 0, nullptr),
            status, "isc_create_blob2");
  // Each piece becomes one segment whose length is its strlen, so no terminator is stored.
  for (const char* segment : {kRemarksFirst, kRemarksSecond}) {
    CheckCall(client,
              client.isc_put_segment(status, &blob,
                                     static_cast<unsigned short>(std::strlen(segment)), segment),
              status, "isc_put_segment");
  }
  CheckCall(client, client.isc_close_blob(status, &blob), status, "isc_close_blob");
  // Closing sets the handle back to 0, which the probe checks.
  Check(blob == 0, "isc_close_blob clears the handle");
  return id;
}

std::string ReadBlob(const Client& client, isc_db_handle* database, isc_tr_handle* transaction,
                     ISC_QUAD id) {
  ISC_STATUS_ARRAY status;
  isc_blob_handle blob = 0;
  CheckCall(client, client.isc_open_blob2(status, database, transaction, &blob, &id, 0, nullptr),
            status, "isc_open_blob2");
  std::string text;
  char buffer[7];  // small, so that the text comes in pieces
  // The 15-byte first segment read through 7 bytes comes as 7, 7 and 1: isc_segment marks a piece
  // of a longer segment, 0 a segment's end, and isc_segstr_eof comes once no data is left.
  for (;;) {
    unsigned short length = 0;
    const ISC_STATUS result =
        client.isc_get_segment(status, &blob, &length, sizeof(buffer), buffer);
    // At the end nothing is appended; the loop stops before length is used.
    if (result == isc_segstr_eof) break;
    Check(result == 0 || result == isc_segment, "isc_get_segment: " + StatusText(client, status));
    text.append(buffer, length);
  }
  CheckCall(client, client.isc_close_blob(status, &blob), status, "isc_close_blob (read)");
  return text;
}

// Checks the error entry points on a real failure: preparing a query of a table that does not
// exist.
void CheckErrors(const Client& client, isc_db_handle* database, isc_tr_handle* transaction) {
  ISC_STATUS_ARRAY status;
  isc_stmt_handle statement = 0;
  CheckCall(client, client.isc_dsql_alloc_statement2(status, database, &statement), status,
            "isc_dsql_alloc_statement2 (error)");
  const char sql[] = "SELECT * FROM NO_SUCH_TABLE";
  // nullptr as the output descriptor skips describing; the failure comes from the missing table.
  const ISC_STATUS result =
      client.isc_dsql_prepare(status, transaction, &statement, 0, sql, 3, nullptr);
  // A status vector starts with isc_arg_gds and the error code, and the call returns that same
  // code.
  Check(result != 0 && status[0] == isc_arg_gds && status[1] == result,
        "preparing a query of a missing table fails with its error code");
  // -204 is the SQL code for an undefined name.
  Check(client.isc_sqlcode(status) == -204, "isc_sqlcode gives -204 for an unknown table");
  const std::string bounded = StatusText(client, status);
  Check(bounded.find("NO_SUCH_TABLE") != std::string::npos,
        "fb_interpret names the missing table: " + bounded);
  std::string unbounded;
  char line[1024];
  // The cursor starts again at the vector's head, so both loops render the same messages;
  // isc_interprete takes no size, hence the larger line.
  ISC_STATUS* cursor = status;
  while (client.isc_interprete(line, &cursor) > 0) unbounded += std::string(line) + "; ";
  Check(unbounded == bounded, "isc_interprete gives fb_interpret's texts: " + unbounded);
  char sql_text[256] = {};
  // Turns an SQL code into text bounded by the buffer's size; the buffer starts zeroed, so no
  // answer reads as length 0.
  client.isc_sql_interprete(-204, sql_text, sizeof(sql_text));
  Check(std::strlen(sql_text) > 0, "isc_sql_interprete describes -204");
  std::printf("errors: sqlcode -204, \"%s\", \"%s\"\n", bounded.c_str(), sql_text);
  // The handle was allocated before the failed prepare and still needs dropping.
  CheckCall(client, client.isc_dsql_free_statement(status, &statement, DSQL_drop), status,
            "isc_dsql_free_statement (error)");
}

// Needs no connection, which lets main run it before attaching.
void CheckDates(const Client& client) {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  // tm_mon counts from 0 and tm_year from 1900, so 1 is the second month.
  when.tm_mon = 1;
  when.tm_mday = 29;
  when.tm_hour = 23;
  when.tm_min = 58;
  when.tm_sec = 7;
  ISC_TIMESTAMP stamp{};
  client.isc_encode_timestamp(&when, &stamp);
  // Firebird counts days from 1858-11-17 and time in 1/10000 seconds.
  Check(stamp.timestamp_date == 60369, "isc_encode_timestamp's day number of 2024-02-29");
  // 23*3600 + 58*60 + 7 = 86287 seconds, times 10000 gives 862870000 units.
  Check(stamp.timestamp_time == (23 * 3600 + 58 * 60 + 7) * 10000u,
        "isc_encode_timestamp's time of 23:58:07");
  std::tm back{};
  client.isc_decode_timestamp(&stamp, &back);
  // tm_wday counts from Sunday as 0, so 4 is Thursday; tm_yday counts from 0, so the 29th day of
  // the second month is 31 + 28 = 59.
  Check(back.tm_year == when.tm_year && back.tm_mon == 1 && back.tm_mday == 29 &&
            back.tm_hour == 23 && back.tm_min == 58 && back.tm_sec == 7 && back.tm_wday == 4 &&
            back.tm_yday == 59,
        "isc_decode_timestamp gives the date and time back, Thursday the 60th day");
  // The date and time halves are encoded apart and must equal the timestamp's two fields.
  ISC_DATE date = 0;
  client.isc_encode_sql_date(&when, &date);
  Check(date == stamp.timestamp_date, "isc_encode_sql_date agrees with the timestamp");
  std::tm date_back{};
  client.isc_decode_sql_date(&date, &date_back);
  Check(date_back.tm_mday == 29 && date_back.tm_mon == 1, "isc_decode_sql_date");
  ISC_TIME time = 0;
  client.isc_encode_sql_time(&when, &time);
  Check(time == stamp.timestamp_time, "isc_encode_sql_time agrees with the timestamp");
  std::tm time_back{};
  client.isc_decode_sql_time(&time, &time_back);
  Check(time_back.tm_hour == 23 && time_back.tm_min == 58 && time_back.tm_sec == 7,
        "isc_decode_sql_time");
  std::printf("dates: 2024-02-29 23:58:07 is day %d, time %u\n",
              static_cast<int>(stamp.timestamp_date), static_cast<unsigned>(stamp.timestamp_time));
}

// Inserts the probe's row with a BLOB and a timestamp through an input descriptor and
// reads its key back through RETURNING (isc_dsql_execute2); returns the key.
int InsertRow(const Client& client, isc_db_handle* database, isc_tr_handle* transaction) {
  ISC_STATUS_ARRAY status;
  isc_stmt_handle statement = 0;
  CheckCall(client, client.isc_dsql_alloc_statement2(status, database, &statement), status,
            "isc_dsql_alloc_statement2 (insert)");
  // RETURNING makes the insert answer with one row: the new key, taken from the generator.
  const char sql[] =
      "INSERT INTO BUCKSLIPS (PK_ID, TOCOL, SUBJECT, MSGDATE, REMARKS) "
      "VALUES (NEXT VALUE FOR GEN_BUCKSLIPS_ID, ?, ?, ?, ?) RETURNING PK_ID";
  // The out descriptor given to prepare receives the RETURNING column's description.
  Descriptor out(1);
  CheckCall(client,
            client.isc_dsql_prepare(status, transaction, &statement, 0, sql, 3, out.xsqlda()),
            status, "isc_dsql_prepare (insert)");
  Check(out.xsqlda()->sqld == 1 && (out.var(0).sqltype & ~1) == SQL_LONG,
        "the insert returns one integer");

  // The answer is the item tag, a 2-byte length, then the 4-byte statement type low byte first;
  // info[3] is that low byte.
  const char items[] = {isc_info_sql_stmt_type};
  char info[16];
  CheckCall(client,
            client.isc_dsql_sql_info(status, &statement, sizeof(items), items, sizeof(info), info),
            status, "isc_dsql_sql_info");
  Check(info[0] == isc_info_sql_stmt_type && info[3] == isc_info_sql_stmt_exec_procedure,
        "isc_dsql_sql_info: an insert with RETURNING runs as a procedure call");

  // describe_bind fills sqld and each parameter's described type and length; the types of TOCOL,
  // MSGDATE and REMARKS are checked, SUBJECT's is not.
  Descriptor in(4);
  CheckCall(client, client.isc_dsql_describe_bind(status, &statement, 1, in.xsqlda()), status,
            "isc_dsql_describe_bind");
  Check(in.xsqlda()->sqld == 4, "the insert has four parameters");
  Check((in.var(0).sqltype & ~1) == SQL_VARYING && in.var(0).sqllen == 30,
        "TOCOL is a VARCHAR(30) parameter");
  Check((in.var(2).sqltype & ~1) == SQL_TIMESTAMP, "MSGDATE is a timestamp parameter");
  Check((in.var(3).sqltype & ~1) == SQL_BLOB, "REMARKS is a BLOB parameter");

  // Every parameter is given as text but the BLOB id and the timestamp.
  std::string recipient(kRecipient), subject(kSubject);
  // One indicator of 0 serves all four parameters: none is null.
  short no_null = 0;
  for (int i = 0; i < 4; ++i) in.var(i).sqlind = &no_null;
  // SQL_TEXT with the low bit set marks the value as possibly null, so sqlind is read; the text is
  // converted to the column's own type.
  in.var(0).sqltype = SQL_TEXT + 1;
  // sqllen is the text's byte count, not the column's declared 30.
  in.var(0).sqllen = static_cast<ISC_SHORT>(recipient.size());
  // sqldata is a non-const char*, hence the std::string copies of the constants; they must live
  // until execute2.
  in.var(0).sqldata = recipient.data();
  in.var(1).sqltype = SQL_TEXT + 1;
  in.var(1).sqllen = static_cast<ISC_SHORT>(subject.size());
  in.var(1).sqldata = subject.data();
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 1;
  when.tm_mday = 29;
  when.tm_hour = 23;
  when.tm_min = 58;
  when.tm_sec = 7;
  ISC_TIMESTAMP stamp{};
  client.isc_encode_timestamp(&when, &stamp);
  // The timestamp and BLOB parameters keep their described types and lengths; only their data
  // pointers are set, to locals that live until execute2.
  in.var(2).sqldata = reinterpret_cast<char*>(&stamp);
  // The BLOB is written in the same transaction, before the insert that refers to it.
  ISC_QUAD blob = WriteBlob(client, database, transaction);
  in.var(3).sqldata = reinterpret_cast<char*>(&blob);

  // Buffers for the RETURNING column, made only now that prepare has described it.
  Row row(out);
  // execute2 runs the insert and fills out with the returned row in one call, with no fetch.
  CheckCall(client,
            client.isc_dsql_execute2(status, transaction, &statement, 1, in.xsqlda(), out.xsqlda()),
            status, "isc_dsql_execute2 (insert)");
  ISC_LONG key = 0;
  std::memcpy(&key, out.var(0).sqldata, sizeof(key));
  // Keys taken after the two sample rows must exceed 2.
  Check(key > 2, "the new row's key follows the sample rows");
  CheckCall(client, client.isc_dsql_free_statement(status, &statement, DSQL_drop), status,
            "isc_dsql_free_statement (insert)");
  return static_cast<int>(key);
}

// Reads the row back with a parameterised query and checks every value.
void ReadRow(const Client& client, isc_db_handle* database, isc_tr_handle* transaction, int key) {
  ISC_STATUS_ARRAY status;
  isc_stmt_handle statement = 0;
  CheckCall(client, client.isc_dsql_alloc_statement2(status, database, &statement), status,
            "isc_dsql_alloc_statement2 (select)");
  const char sql[] = "SELECT TOCOL, SUBJECT, MSGDATE, REMARKS FROM BUCKSLIPS WHERE PK_ID = ?";
  // Prepared without an output descriptor, so isc_dsql_describe is called apart to describe the
  // columns.
  CheckCall(client, client.isc_dsql_prepare(status, transaction, &statement, 0, sql, 3, nullptr),
            status, "isc_dsql_prepare (select)");
  Descriptor out(4);
  CheckCall(client, client.isc_dsql_describe(status, &statement, 1, out.xsqlda()), status,
            "isc_dsql_describe");
  Check(out.xsqlda()->sqld == 4, "the query has four columns");
  // sqlname is not terminated; sqlname_length gives its byte count.
  Check(std::string(out.var(3).sqlname, out.var(3).sqlname_length) == "REMARKS",
        "isc_dsql_describe names the fourth column REMARKS");
  Row row(out);

  // Filled by hand instead of by describe_bind, so sqld must be set below; the zeroed memory
  // covers the rest.
  Descriptor in(1);
  ISC_LONG wanted = key;
  short no_null = 0;
  in.xsqlda()->sqld = 1;
  // SQL_LONG with the nullable bit, 4 bytes, with an indicator of 0.
  in.var(0).sqltype = SQL_LONG + 1;
  in.var(0).sqllen = sizeof(wanted);
  in.var(0).sqldata = reinterpret_cast<char*>(&wanted);
  in.var(0).sqlind = &no_null;
  CheckCall(client, client.isc_dsql_execute(status, transaction, &statement, 1, in.xsqlda()),
            status, "isc_dsql_execute (select)");
  CheckCall(client, client.isc_dsql_fetch(status, &statement, 1, out.xsqlda()), status,
            "isc_dsql_fetch");
  Check(VarcharOf(out.var(0)) == kRecipient, "TOCOL reads back");
  // The bytes are compared as they are: WIN1252, the connection's character set, is the one the
  // subject was written in.
  Check(VarcharOf(out.var(1)) == kSubject, "SUBJECT reads back with its WIN1252 letters");
  ISC_TIMESTAMP stamp{};
  std::memcpy(&stamp, out.var(2).sqldata, sizeof(stamp));
  std::tm when{};
  client.isc_decode_timestamp(&stamp, &when);
  // 124 is the year InsertRow set, counted from 1900.
  Check(when.tm_year == 124 && when.tm_mon == 1 && when.tm_mday == 29 && when.tm_hour == 23 &&
            when.tm_min == 58 && when.tm_sec == 7,
        "MSGDATE reads back");
  // An indicator of 0 means REMARKS was fetched with a value; -1 would mean null, with no id to
  // read.
  Check(row.indicators[3] == 0, "REMARKS is not null");
  ISC_QUAD blob{};
  std::memcpy(&blob, out.var(3).sqldata, sizeof(blob));
  const std::string remarks = ReadBlob(client, database, transaction, blob);
  Check(remarks == std::string(kRemarksFirst) + kRemarksSecond, "REMARKS reads back: " + remarks);
  // 100 is the fetch code for no more rows: the query by key finds the one row only.
  Check(client.isc_dsql_fetch(status, &statement, 1, out.xsqlda()) == 100,
        "isc_dsql_fetch gives 100 after the one row");
  CheckCall(client, client.isc_dsql_free_statement(status, &statement, DSQL_drop), status,
            "isc_dsql_free_statement (select)");
  // out's buffers, owned by row, still hold the fetched values after the statement was dropped.
  std::printf("row %d: %s, %zu BLOB bytes read back\n", key, VarcharOf(out.var(0)).c_str(),
              remarks.size());
}

// A BLOB that is cancelled is no BLOB: its id then opens nothing.
void CheckCancelledBlob(const Client& client, isc_db_handle* database, isc_tr_handle* transaction) {
  ISC_STATUS_ARRAY status;
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  CheckCall(client, client.isc_create_blob2(status, database, transaction, &blob, &id, 0, nullptr),
            status, "isc_create_blob2 (cancel)");
  // Three bytes written, so that the cancel has data to discard.
  CheckCall(client, client.isc_put_segment(status, &blob, 3, "abc"), status,
            "isc_put_segment (cancel)");
  // Cancelling discards the BLOB and sets the handle back to 0.
  CheckCall(client, client.isc_cancel_blob(status, &blob), status, "isc_cancel_blob");
  Check(blob == 0, "isc_cancel_blob clears the handle");
  isc_blob_handle reopened = 0;
  // The open must fail; no handle comes back, so nothing is closed.
  Check(client.isc_open_blob2(status, database, transaction, &reopened, &id, 0, nullptr) != 0,
        "a cancelled BLOB cannot be opened");
}

// A service request item: the tag, a 2-byte length low byte first, then the bytes; a 300-byte path
// gives 44 and 1 (300 = 256 + 44), unlike AppendItem's single length byte used in the attach
// blocks.
void AppendName(std::string& request, char item, const std::string& value) {
  request += item;
  request += static_cast<char>(value.size() & 0xFF);
  request += static_cast<char>(value.size() >> 8);
  request += value;
}

// Runs a verbose service request through the service manager, reading its output to the
// end, which must hold the closing text; returns the number of lines.
int RunService(const Client& client, const std::string& server, const std::string& user,
               const std::string& password, const std::string& request,
               const std::string& closing) {
  ISC_STATUS_ARRAY status;
  isc_svc_handle service = 0;
  std::string spb;
  // The attach block starts with the version tag and the current version; user and password follow
  // with one-byte lengths.
  spb += static_cast<char>(isc_spb_version);
  spb += static_cast<char>(isc_spb_current_version);
  AppendItem(spb, isc_spb_user_name, user);
  AppendItem(spb, isc_spb_password, password);
  // The service manager is reached as a special name on the server.
  const std::string name = server + ":service_mgr";
  CheckCall(client,
            client.isc_service_attach(status, 0, name.c_str(), &service,
                                      static_cast<unsigned short>(spb.size()), spb.data()),
            status, "isc_service_attach");
  CheckCall(client,
            client.isc_service_start(status, &service, nullptr,
                                     static_cast<unsigned short>(request.size()), request.data()),
            status, "isc_service_start");
  int lines = 0;
  bool finished = false;
  // Each query asks for one line of output; the answer is the item tag, a 2-byte length and the
  // text, and a length of 0 marks the end of the output, which ends the loop.
  for (;;) {
    const char items[] = {isc_info_svc_line};
    char buffer[1024];
    CheckCall(client,
              client.isc_service_query(status, &service, nullptr, 0, nullptr, sizeof(items), items,
                                       sizeof(buffer), buffer),
              status, "isc_service_query");
    Check(buffer[0] == isc_info_svc_line, "isc_service_query answers the line item");
    // Both bytes are read as unsigned, so a byte of 128 or more does not turn the length negative.
    const int length =
        static_cast<unsigned char>(buffer[1]) | (static_cast<unsigned char>(buffer[2]) << 8);
    if (length == 0) break;
    const std::string line(buffer + 3, length);
    ++lines;
    // Every line holding the closing text is printed; lines counts every line, that one too.
    if (line.find(closing) != std::string::npos) {
      finished = true;
      std::printf("service: %s\n", line.c_str());
    }
  }
  Check(finished, "the service's output ends with \"" + closing + "\"");
  CheckCall(client, client.isc_service_detach(status, &service), status, "isc_service_detach");
  return lines;
}

// Backs the database up into the file named by its Windows path.
int Backup(const Client& client, const std::string& server, const std::string& database,
           const std::string& backup, const std::string& user, const std::string& password) {
  // The action byte comes first, then its items: the database by the server's own path, the backup
  // file by its Windows path.
  std::string request(1, static_cast<char>(isc_action_svc_backup));
  AppendName(request, isc_spb_dbname, database);
  AppendName(request, isc_spb_bkp_file, backup);
  // The flag has no value; it asks for the progress lines that RunService reads and searches for
  // the closing text.
  request += static_cast<char>(isc_spb_verbose);
  return RunService(client, server, user, password, request,
                    "closing file, committing, and finishing");
}

// Restores the backup into a new database, both named by their Windows paths, as the
// console program's test restore does.
int Restore(const Client& client, const std::string& server, const std::string& backup,
            const std::string& database, const std::string& user, const std::string& password) {
  std::string request(1, static_cast<char>(isc_action_svc_restore));
  AppendName(request, isc_spb_bkp_file, backup);
  AppendName(request, isc_spb_dbname, database);
  request += static_cast<char>(isc_spb_options);
  // isc_spb_res_create asks for a new database, not the replacement of one; its 4 bytes are copied
  // from memory in the machine's byte order.
  const ISC_ULONG options = isc_spb_res_create;
  request.append(reinterpret_cast<const char*>(&options), sizeof(options));
  request += static_cast<char>(isc_spb_verbose);
  return RunService(client, server, user, password, request, "finishing, closing, and going home");
}

}  // namespace

// Wrong arguments give 2, a failed check 1, success 0.
int main(int argc, char** argv) {
  if (argc < 7) {
    std::printf(
        "usage: bridge_probe SERVER DATABASE DATABASE_DRIVE_PATH BACKUP_DRIVE_PATH USER PASSWORD "
        "[ENTRY...]\n");
    return 2;
  }
  const std::string server = argv[1], database_path = argv[2], database_drive_path = argv[3],
                    backup = argv[4], user = argv[5], password = argv[6];

  // Loading by bare name leaves the choice of file to the Windows DLL search order.
  HMODULE module = LoadLibraryExA("fbclient.dll", nullptr, 0);
  Check(module != nullptr, "LoadLibraryExA(\"fbclient.dll\")");
  // The constructor resolves every slot or ends the probe, so each call below has its entry point.
  const Client client(module);
  // Names beyond the six fixed arguments must be exported too, even those the probe never calls.
  for (int i = 7; i < argc; ++i) {
    Check(GetProcAddress(module, argv[i]) != nullptr,
          std::string("fbclient.dll exports ") + argv[i]);
  }
  // argc - 7 is how many names were given after the six fixed arguments.
  std::printf("exports: the %d entry points the programs bind and the probe's own\n", argc - 7);

  char version[256] = {};
  // The version text is written into the zeroed buffer, which stays terminated.
  client.isc_get_client_version(version);
  // The Linux client library says so itself: its version begins with "LI-".
  Check(std::strncmp(version, "LI-V", 4) == 0, std::string("the Linux client answers: ") + version);
  Check(std::strstr(version, "Firebird 3.0") != nullptr, "the client is Firebird 3.0's");
  // Firebird's client reports the version numbers of the API it implements, 6.3.
  Check(client.isc_get_client_major_version() == 6, "the client's major version is 6");
  std::printf("client: %s\n", version);

  // Dates need no server, so they are checked first.
  CheckDates(client);

  ISC_STATUS_ARRAY status;
  isc_db_handle database = 0;
  // Attach block: version byte, then user, password and the connection's character set.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  AppendItem(dpb, isc_dpb_user_name, user);
  AppendItem(dpb, isc_dpb_password, password);
  AppendItem(dpb, isc_dpb_lc_ctype, "WIN1252");
  // The server name, a colon, then the database path as the server sees it.
  const std::string address = server + ":" + database_path;
  CheckCall(client,
            client.isc_attach_database(status, 0, address.c_str(), &database,
                                       static_cast<short>(dpb.size()), dpb.data()),
            status, "isc_attach_database " + address);
  Check(database != 0, "isc_attach_database gives a handle");
  // Every prepare passes dialect 3, and CountRows expects COUNT(*) as a 64-bit value, which
  // dialect 3 gives.
  Check(DatabaseDialect(client, &database) == 3, "the database has dialect 3");
  std::printf("attached: %s, dialect 3\n", address.c_str());

  isc_tr_handle transaction = 0;
  // One block for one database; its database pointer is changed later to start a transaction on
  // the restored copy.
  TransactionBlock block{&database, sizeof(kTpb), kTpb};
  CheckCall(client, client.isc_start_multiple(status, &transaction, 1, &block), status,
            "isc_start_multiple");
  CheckErrors(client, &database, &transaction);
  // The two sample rows of the disposable database are the baseline that later counts build on.
  const int sample_rows = CountRows(client, &database, &transaction, "1 = 1");
  Check(sample_rows == 2, "the disposable database holds the two sample rows");
  const int key = InsertRow(client, &database, &transaction);
  // The row becomes permanent while the transaction and its handle stay open, so ReadRow reads it
  // in the same transaction.
  CheckCall(client, client.isc_commit_retaining(status, &transaction), status,
            "isc_commit_retaining");
  Check(transaction != 0, "isc_commit_retaining keeps the transaction");
  ReadRow(client, &database, &transaction, key);
  CheckCancelledBlob(client, &database, &transaction);

  // A second row rolled back with isc_rollback_retaining leaves the committed one alone.
  InsertRow(client, &database, &transaction);
  // The twin row carries the same recipient, so the count is 2 before the rollback and 1 after:
  // rollback retaining undoes only the work since the last commit retaining.
  Check(CountRows(client, &database, &transaction, "TOCOL = 'WINE-BRIDGE'") == 2,
        "the transaction sees its second row");
  CheckCall(client, client.isc_rollback_retaining(status, &transaction), status,
            "isc_rollback_retaining");
  Check(CountRows(client, &database, &transaction, "TOCOL = 'WINE-BRIDGE'") == 1,
        "isc_rollback_retaining undid the second row only");
  CheckCall(client, client.isc_commit_transaction(status, &transaction), status,
            "isc_commit_transaction");
  // A full commit ends the transaction and sets the handle to 0, as isc_start_transaction below
  // needs of the handle it is given.
  Check(transaction == 0, "isc_commit_transaction clears the handle");

  // The variadic entry point, with one database.
  CheckCall(client,
            client.isc_start_transaction(status, &transaction, 1, &database,
                                         static_cast<int>(sizeof(kTpb)), kTpb),
            status, "isc_start_transaction");
  // 2 sample rows plus the 1 committed row gives 3.
  Check(CountRows(client, &database, &transaction, "1 = 1") == sample_rows + 1,
        "a new transaction sees the committed row");
  CheckCall(client, client.isc_rollback_transaction(status, &transaction), status,
            "isc_rollback_transaction");
  Check(transaction == 0, "isc_rollback_transaction clears the handle");
  CheckCall(client, client.isc_detach_database(status, &database), status, "isc_detach_database");
  Check(database == 0, "isc_detach_database clears the handle");
  std::printf("transactions: committed row %d, rolled back its twin\n", key);

  // With the database detached, the server backs it up, reading it by its server path.
  const int lines = Backup(client, server, database_path, backup, user, password);
  // The server wrote the file that the program sees under its Windows name.
  WIN32_FILE_ATTRIBUTE_DATA backup_file{};
  // Only nFileSizeLow is read; any non-zero low part counts as a written file.
  Check(GetFileAttributesExA(backup.c_str(), GetFileExInfoStandard, &backup_file) &&
            backup_file.nFileSizeLow > 0,
        "the backup file is there under its Windows name " + backup);
  std::printf("backup: %s, %lu bytes, %d lines of output\n", backup.c_str(),
              static_cast<unsigned long>(backup_file.nFileSizeLow), lines);

  // The server restores it into a new database beside it, which is attached by its
  // Windows path, holds the committed row and is dropped again.
  const std::string restored_drive_path =
      database_drive_path.substr(0, database_drive_path.rfind('\\') + 1) + "restored_by_probe.fdb";
  // restored_drive_path keeps the database's drive path up to its last backslash: D:\db\main.fdb
  // gives D:\db\restored_by_probe.fdb; with no backslash rfind's npos plus 1 wraps to 0 and the
  // name stands alone.
  const int restore_lines = Restore(client, server, backup, restored_drive_path, user, password);
  const std::string restored_address = server + ":" + restored_drive_path;
  isc_db_handle restored = 0;
  CheckCall(client,
            client.isc_attach_database(status, 0, restored_address.c_str(), &restored,
                                       static_cast<short>(dpb.size()), dpb.data()),
            status, "isc_attach_database " + restored_address);
  // The same block, now with the restored database's handle; transaction is 0 again after the
  // earlier rollback.
  block.database = &restored;
  CheckCall(client, client.isc_start_multiple(status, &transaction, 1, &block), status,
            "isc_start_multiple (restored)");
  Check(CountRows(client, &restored, &transaction, "TOCOL = 'WINE-BRIDGE'") == 1,
        "the restored database holds the committed row");
  CheckCall(client, client.isc_commit_transaction(status, &transaction), status,
            "isc_commit_transaction (restored)");
  // Dropping ends the attachment and removes the restored database.
  CheckCall(client, client.isc_drop_database(status, &restored), status,
            "isc_drop_database (restored)");
  std::printf("restore: %s, %d lines of output, the row is there\n", restored_address.c_str(),
              restore_lines);

  // The original database again, this time attached by its Windows drive path, only to be dropped.
  const std::string drive_address = server + ":" + database_drive_path;
  CheckCall(client,
            client.isc_attach_database(status, 0, drive_address.c_str(), &database,
                                       static_cast<short>(dpb.size()), dpb.data()),
            status, "isc_attach_database (to drop)");
  // Dropping ends the attachment, deletes the database and sets the handle to 0.
  CheckCall(client, client.isc_drop_database(status, &database), status, "isc_drop_database");
  Check(database == 0, "isc_drop_database clears the handle");
  std::printf("dropped: %s\n", drive_address.c_str());
  // Reached only when every check held, since each failure exits before it.
  std::printf("all entry points answered\n");
  return 0;
}
