/* A test-only "fbclient.dll" for Windows programs running under Wine: each export takes
 * the Windows x64 calling convention and calls the same entry point of Debian's Linux
 * client library (libfbclient.so.2) with the System V one, so that the programs reach
 * the real local Firebird server. Built by winegcc into an ELF fbclient.dll.so that Wine
 * loads from WINEDLLPATH; fbclient.exports lists the exports. Never shipped.
 *
 * Every entry point is declared twice from the one <ibase.h>: the Linux library's as the
 * header declares it off Windows (no __stdcall), and the export as the same type with the
 * Windows convention. A definition whose parameters differ from the header's does not
 * compile, and client_abi_layout.h stops the build when a type crossing the bridge has
 * another layout in the Windows programs' 64-bit data model (LLP64) than here (LP64). */
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* windef.h first: winbase.h builds on its types. */
/* clang-format off */
#include <windef.h>
#include <winbase.h>
#include <winnls.h>
/* clang-format on */

/* winegcc defines the Windows macros, under which <ibase.h> declares every entry point
 * __stdcall (the Windows convention): without them it declares the Linux library's. */
#pragma push_macro("WIN32")
#pragma push_macro("_WIN32")
#pragma push_macro("__WIN32__")
#undef WIN32
#undef _WIN32
#undef __WIN32__
#include <ibase.h>
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN32")
#pragma pop_macro("__WIN32__")

#include "client_abi_layout.h"

/* isc_interprete is deprecated, but the programs resolve it, so the bridge forwards it. */
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

static const char kLinuxClientLibrary[] = "libfbclient.so.2";

/* The entry points forwarded one to one: return type, name, parameters, arguments. */
#define ORV_FORWARDED(X)                                                                           \
  X(ISC_STATUS, isc_detach_database, (ISC_STATUS * status, isc_db_handle * database),              \
    (status, database))                                                                            \
  X(ISC_STATUS, isc_drop_database, (ISC_STATUS * status, isc_db_handle * database),                \
    (status, database))                                                                            \
  X(ISC_STATUS, isc_database_info,                                                                 \
    (ISC_STATUS * status, isc_db_handle * database, short items_length, const ISC_SCHAR* items,    \
     short buffer_length, ISC_SCHAR* buffer),                                                      \
    (status, database, items_length, items, buffer_length, buffer))                                \
  X(ISC_STATUS, isc_start_multiple,                                                                \
    (ISC_STATUS * status, isc_tr_handle * transaction, short count, void* vector),                 \
    (status, transaction, count, vector))                                                          \
  X(ISC_STATUS, isc_commit_transaction, (ISC_STATUS * status, isc_tr_handle * transaction),        \
    (status, transaction))                                                                         \
  X(ISC_STATUS, isc_rollback_transaction, (ISC_STATUS * status, isc_tr_handle * transaction),      \
    (status, transaction))                                                                         \
  X(ISC_STATUS, isc_commit_retaining, (ISC_STATUS * status, isc_tr_handle * transaction),          \
    (status, transaction))                                                                         \
  X(ISC_STATUS, isc_rollback_retaining, (ISC_STATUS * status, isc_tr_handle * transaction),        \
    (status, transaction))                                                                         \
  X(ISC_LONG, isc_sqlcode, (const ISC_STATUS* status), (status))                                   \
  X(ISC_LONG, isc_interprete, (ISC_SCHAR * buffer, ISC_STATUS * *status), (buffer, status))        \
  X(ISC_LONG, fb_interpret,                                                                        \
    (ISC_SCHAR * buffer, unsigned int buffer_length, const ISC_STATUS** status),                   \
    (buffer, buffer_length, status))                                                               \
  X(ISC_STATUS, isc_service_attach,                                                                \
    (ISC_STATUS * status, unsigned short name_length, const ISC_SCHAR* name,                       \
     isc_svc_handle* service, unsigned short spb_length, const ISC_SCHAR* spb),                    \
    (status, name_length, name, service, spb_length, spb))                                         \
  X(ISC_STATUS, isc_service_detach, (ISC_STATUS * status, isc_svc_handle * service),               \
    (status, service))                                                                             \
  X(ISC_STATUS, isc_service_query,                                                                 \
    (ISC_STATUS * status, isc_svc_handle * service, isc_resv_handle * reserved,                    \
     unsigned short send_length, const ISC_SCHAR* send, unsigned short request_length,             \
     const ISC_SCHAR* request, unsigned short buffer_length, ISC_SCHAR* buffer),                   \
    (status, service, reserved, send_length, send, request_length, request, buffer_length,         \
     buffer))                                                                                      \
  X(ISC_STATUS, isc_dsql_alloc_statement2,                                                         \
    (ISC_STATUS * status, isc_db_handle * database, isc_stmt_handle * statement),                  \
    (status, database, statement))                                                                 \
  X(ISC_STATUS, isc_dsql_prepare,                                                                  \
    (ISC_STATUS * status, isc_tr_handle * transaction, isc_stmt_handle * statement,                \
     unsigned short sql_length, const ISC_SCHAR* sql, unsigned short dialect, XSQLDA* out),        \
    (status, transaction, statement, sql_length, sql, dialect, out))                               \
  X(ISC_STATUS, isc_dsql_describe,                                                                 \
    (ISC_STATUS * status, isc_stmt_handle * statement, unsigned short version, XSQLDA* out),       \
    (status, statement, version, out))                                                             \
  X(ISC_STATUS, isc_dsql_describe_bind,                                                            \
    (ISC_STATUS * status, isc_stmt_handle * statement, unsigned short version, XSQLDA* in),        \
    (status, statement, version, in))                                                              \
  X(ISC_STATUS, isc_dsql_execute,                                                                  \
    (ISC_STATUS * status, isc_tr_handle * transaction, isc_stmt_handle * statement,                \
     unsigned short version, const XSQLDA* in),                                                    \
    (status, transaction, statement, version, in))                                                 \
  X(ISC_STATUS, isc_dsql_execute2,                                                                 \
    (ISC_STATUS * status, isc_tr_handle * transaction, isc_stmt_handle * statement,                \
     unsigned short version, const XSQLDA* in, const XSQLDA* out),                                 \
    (status, transaction, statement, version, in, out))                                            \
  X(ISC_STATUS, isc_dsql_fetch,                                                                    \
    (ISC_STATUS * status, isc_stmt_handle * statement, unsigned short version, const XSQLDA* out), \
    (status, statement, version, out))                                                             \
  X(ISC_STATUS, isc_dsql_free_statement,                                                           \
    (ISC_STATUS * status, isc_stmt_handle * statement, unsigned short option),                     \
    (status, statement, option))                                                                   \
  X(ISC_STATUS, isc_dsql_sql_info,                                                                 \
    (ISC_STATUS * status, isc_stmt_handle * statement, short items_length, const ISC_SCHAR* items, \
     short buffer_length, ISC_SCHAR* buffer),                                                      \
    (status, statement, items_length, items, buffer_length, buffer))                               \
  X(ISC_STATUS, isc_create_blob2,                                                                  \
    (ISC_STATUS * status, isc_db_handle * database, isc_tr_handle * transaction,                   \
     isc_blob_handle * blob, ISC_QUAD * blob_id, short bpb_length, const ISC_SCHAR* bpb),          \
    (status, database, transaction, blob, blob_id, bpb_length, bpb))                               \
  X(ISC_STATUS, isc_open_blob2,                                                                    \
    (ISC_STATUS * status, isc_db_handle * database, isc_tr_handle * transaction,                   \
     isc_blob_handle * blob, ISC_QUAD * blob_id, ISC_USHORT bpb_length, const ISC_UCHAR* bpb),     \
    (status, database, transaction, blob, blob_id, bpb_length, bpb))                               \
  X(ISC_STATUS, isc_get_segment,                                                                   \
    (ISC_STATUS * status, isc_blob_handle * blob, unsigned short* length,                          \
     unsigned short buffer_length, ISC_SCHAR* buffer),                                             \
    (status, blob, length, buffer_length, buffer))                                                 \
  X(ISC_STATUS, isc_put_segment,                                                                   \
    (ISC_STATUS * status, isc_blob_handle * blob, unsigned short length,                           \
     const ISC_SCHAR* segment),                                                                    \
    (status, blob, length, segment))                                                               \
  X(ISC_STATUS, isc_close_blob, (ISC_STATUS * status, isc_blob_handle * blob), (status, blob))     \
  X(ISC_STATUS, isc_cancel_blob, (ISC_STATUS * status, isc_blob_handle * blob), (status, blob))    \
  X(int, isc_get_client_major_version, (void), ())                                                 \
  X(int, isc_get_client_minor_version, (void), ())

/* The entry points whose exports do more than forward (no value, a variable argument
 * list, struct tm, which differs between the two C libraries, or a Windows path). */
#define ORV_ADAPTED(X)      \
  X(isc_attach_database)    \
  X(isc_service_start)      \
  X(isc_get_client_version) \
  X(isc_sql_interprete)     \
  X(isc_start_multiple)     \
  X(isc_decode_sql_date)    \
  X(isc_decode_sql_time)    \
  X(isc_decode_timestamp)   \
  X(isc_encode_sql_date)    \
  X(isc_encode_sql_time)    \
  X(isc_encode_timestamp)

/* The Linux library's entry points, resolved once when the bridge is loaded. */
#define ORV_LINUX_POINTER(ret, name, params, args) static __typeof__(name)* linux_##name;
ORV_FORWARDED(ORV_LINUX_POINTER)
#undef ORV_LINUX_POINTER
#define ORV_LINUX_POINTER(name) static __typeof__(name)* linux_##name;
ORV_ADAPTED(ORV_LINUX_POINTER)
#undef ORV_LINUX_POINTER

/* The exports: the header's type with the Windows convention, defined as a plain call. */
#define ORV_EXPORT(ret, name, params, args)               \
  __typeof__(name) bridge_##name __attribute__((ms_abi)); \
  ret WINAPI bridge_##name params {                       \
    return linux_##name args;                             \
  }
ORV_FORWARDED(ORV_EXPORT)
#undef ORV_EXPORT

__typeof__(isc_get_client_version) bridge_isc_get_client_version __attribute__((ms_abi));
void WINAPI bridge_isc_get_client_version(ISC_SCHAR* buffer) {
  linux_isc_get_client_version(buffer);
}

__typeof__(isc_sql_interprete) bridge_isc_sql_interprete __attribute__((ms_abi));
void WINAPI bridge_isc_sql_interprete(short sqlcode, ISC_SCHAR* buffer, short buffer_length) {
  linux_isc_sql_interprete(sqlcode, buffer, buffer_length);
}

/* Paths. On Windows the programs and a local server share one file system, so the
 * programs hand the server their own paths ("C:\Program Files\ORV3\backup\ORVBackup.fbk").
 * Under Wine the server runs on Linux, and the same file has the Unix path of the folder
 * that the drive maps to: a name that begins with a drive letter, a colon and a separator
 * is given to the server as Wine's Unix path of it. Any other name passes unchanged. */

static BOOL IsDrivePath(const char* text, size_t length) {
  return length >= 3 &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
         text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

/* The Unix path of a drive path of the given length, UTF-8 when it is valid UTF-8 (the
 * programs ask for UTF-8 names) and the ANSI code page otherwise; malloc'd, or NULL when
 * Wine cannot map it. */
static char* UnixPathOf(const char* text, size_t length) {
  if (length > 32767) return NULL;
  const int size = (int)length;
  UINT code_page = CP_UTF8;
  int wide_length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, size, NULL, 0);
  if (wide_length <= 0) {
    code_page = CP_ACP;
    wide_length = MultiByteToWideChar(code_page, 0, text, size, NULL, 0);
  }
  if (wide_length <= 0) return NULL;
  WCHAR* wide = calloc((size_t)wide_length + 1, sizeof(WCHAR));
  if (!wide) return NULL;
  MultiByteToWideChar(code_page, 0, text, size, wide, wide_length);
  char* unix_path = wine_get_unix_file_name(wide);
  free(wide);
  if (!unix_path) return NULL;
  char* copy = strdup(unix_path);
  HeapFree(GetProcessHeap(), 0, unix_path);
  return copy;
}

/* A database name: a drive path alone or after the server's part ("host/port:"). */
__typeof__(isc_attach_database) bridge_isc_attach_database __attribute__((ms_abi));
ISC_STATUS WINAPI bridge_isc_attach_database(ISC_STATUS* status, short name_length,
                                             const ISC_SCHAR* name, isc_db_handle* database,
                                             short dpb_length, const ISC_SCHAR* dpb) {
  const size_t length = name_length > 0 ? (size_t)name_length : strlen(name);
  size_t start = 0;
  if (!IsDrivePath(name, length)) {
    const char* colon = memchr(name, ':', length);
    if (colon) start = (size_t)(colon - name) + 1;
  }
  char* unix_path =
      IsDrivePath(name + start, length - start) ? UnixPathOf(name + start, length - start) : NULL;
  if (!unix_path) {
    return linux_isc_attach_database(status, name_length, name, database, dpb_length, dpb);
  }
  const size_t unix_length = strlen(unix_path);
  char* translated = malloc(start + unix_length + 1);
  ISC_STATUS result;
  if (translated && start + unix_length <= 32767) {
    memcpy(translated, name, start);
    memcpy(translated + start, unix_path, unix_length + 1);
    result = linux_isc_attach_database(status, (short)(start + unix_length), translated, database,
                                       dpb_length, dpb);
  } else {
    result = linux_isc_attach_database(status, name_length, name, database, dpb_length, dpb);
  }
  free(translated);
  free(unix_path);
  return result;
}

/* The backup and restore requests' items, as far as the programs send them: the file
 * names (two-byte length) are translated, numbers (four bytes) and flags copied. */
enum ItemKind { kUnknownItem, kNameItem, kNumberItem, kFlagItem };

static enum ItemKind KindOfItem(unsigned char item) {
  switch (item) {
    case isc_spb_dbname:
    case isc_spb_bkp_file:
      return kNameItem;
    case isc_spb_options:
    case isc_spb_bkp_factor:
    case isc_spb_bkp_length:
    case isc_spb_res_buffers:
    case isc_spb_res_page_size:
    case isc_spb_res_length:
    case isc_spb_res_access_mode:
      return kNumberItem;
    case isc_spb_verbose:
      return kFlagItem;
    default:
      return kUnknownItem;
  }
}

/* The backup or restore request with its drive paths translated, malloc'd with its
 * length in *translated_length; NULL when it is another request, holds an item this does
 * not know, or has no drive path, and is then sent as it is. */
static char* TranslateRequest(const unsigned char* request, size_t length,
                              size_t* translated_length) {
  if (length == 0 ||
      (request[0] != isc_action_svc_backup && request[0] != isc_action_svc_restore)) {
    return NULL;
  }
  char* out = malloc(length * 8 + 65536);
  if (!out) return NULL;
  size_t at = 1, written = 1;
  BOOL changed = FALSE;
  out[0] = (char)request[0];
  while (at < length) {
    const unsigned char item = request[at];
    const enum ItemKind kind = KindOfItem(item);
    if (kind == kUnknownItem) break;
    if (kind == kFlagItem) {
      out[written++] = (char)request[at++];
      continue;
    }
    const size_t size = kind == kNumberItem ? 4 : 2;
    if (at + 1 + size > length) break;
    if (kind == kNumberItem) {
      memcpy(out + written, request + at, 1 + size);
      written += 1 + size;
      at += 1 + size;
      continue;
    }
    const size_t name_length = (size_t)request[at + 1] | ((size_t)request[at + 2] << 8);
    const char* name = (const char*)request + at + 3;
    if (at + 3 + name_length > length) break;
    char* unix_path = IsDrivePath(name, name_length) ? UnixPathOf(name, name_length) : NULL;
    const char* value = unix_path ? unix_path : name;
    const size_t value_length = unix_path ? strlen(unix_path) : name_length;
    if (value_length > 0xFFFF || written + 3 + value_length > length * 8 + 65536) {
      free(unix_path);
      break;
    }
    out[written] = (char)item;
    out[written + 1] = (char)(value_length & 0xFF);
    out[written + 2] = (char)(value_length >> 8);
    memcpy(out + written + 3, value, value_length);
    written += 3 + value_length;
    at += 3 + name_length;
    changed = changed || unix_path != NULL;
    free(unix_path);
  }
  if (at != length || !changed || written > 0xFFFF) {
    free(out);
    return NULL;
  }
  *translated_length = written;
  return out;
}

__typeof__(isc_service_start) bridge_isc_service_start __attribute__((ms_abi));
ISC_STATUS WINAPI bridge_isc_service_start(ISC_STATUS* status, isc_svc_handle* service,
                                           isc_resv_handle* reserved, unsigned short spb_length,
                                           const ISC_SCHAR* spb) {
  size_t translated_length = 0;
  char* translated = TranslateRequest((const unsigned char*)spb, spb_length, &translated_length);
  if (!translated) return linux_isc_service_start(status, service, reserved, spb_length, spb);
  const ISC_STATUS result = linux_isc_service_start(status, service, reserved,
                                                    (unsigned short)translated_length, translated);
  free(translated);
  return result;
}

/* One entry of isc_start_multiple's vector, as the library reads it. */
struct TransactionBlock {
  isc_db_handle* database;
  int tpb_length;
  const ISC_SCHAR* tpb;
};

/* The variable argument list (count triples of database, TPB length, TPB) arrives in
 * the Windows convention and is passed on as isc_start_multiple's vector. */
ISC_STATUS __cdecl bridge_isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction,
                                                short count, ...) {
  struct TransactionBlock* blocks = NULL;
  if (count > 0) {
    blocks = calloc((size_t)count, sizeof(*blocks));
    if (!blocks) {
      status[0] = isc_arg_gds;
      status[1] = isc_virmemexh;
      status[2] = isc_arg_end;
      return status[1];
    }
    __ms_va_list arguments;
    __ms_va_start(arguments, count);
    for (short i = 0; i < count; ++i) {
      blocks[i].database = va_arg(arguments, isc_db_handle*);
      blocks[i].tpb_length = va_arg(arguments, int);
      blocks[i].tpb = va_arg(arguments, const ISC_SCHAR*);
    }
    __ms_va_end(arguments);
  }
  const ISC_STATUS result = linux_isc_start_multiple(status, transaction, count, blocks);
  free(blocks);
  return result;
}

/* struct tm as glibc lays it out; the Windows programs' struct tm has the first nine
 * fields alone, which is all the library reads or fills. */
struct LinuxTm {
  int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
  long tm_gmtoff;
  const char* tm_zone;
};

struct WindowsTm {
  int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};

static void ToWindowsTm(const struct LinuxTm* from, struct WindowsTm* to) {
  to->tm_sec = from->tm_sec;
  to->tm_min = from->tm_min;
  to->tm_hour = from->tm_hour;
  to->tm_mday = from->tm_mday;
  to->tm_mon = from->tm_mon;
  to->tm_year = from->tm_year;
  to->tm_wday = from->tm_wday;
  to->tm_yday = from->tm_yday;
  to->tm_isdst = from->tm_isdst;
}

static void ToLinuxTm(const struct WindowsTm* from, struct LinuxTm* to) {
  memset(to, 0, sizeof(*to));
  to->tm_sec = from->tm_sec;
  to->tm_min = from->tm_min;
  to->tm_hour = from->tm_hour;
  to->tm_mday = from->tm_mday;
  to->tm_mon = from->tm_mon;
  to->tm_year = from->tm_year;
  to->tm_wday = from->tm_wday;
  to->tm_yday = from->tm_yday;
  to->tm_isdst = from->tm_isdst;
}

#define ORV_DECODE(name, type)                                     \
  __typeof__(name) bridge_##name __attribute__((ms_abi));          \
  void WINAPI bridge_##name(const type* value, void* windows_tm) { \
    struct LinuxTm linux_tm;                                       \
    linux_##name(value, &linux_tm);                                \
    ToWindowsTm(&linux_tm, windows_tm);                            \
  }
#define ORV_ENCODE(name, type)                                     \
  __typeof__(name) bridge_##name __attribute__((ms_abi));          \
  void WINAPI bridge_##name(const void* windows_tm, type* value) { \
    struct LinuxTm linux_tm;                                       \
    ToLinuxTm(windows_tm, &linux_tm);                              \
    linux_##name(&linux_tm, value);                                \
  }
ORV_DECODE(isc_decode_sql_date, ISC_DATE)
ORV_DECODE(isc_decode_sql_time, ISC_TIME)
ORV_DECODE(isc_decode_timestamp, ISC_TIMESTAMP)
ORV_ENCODE(isc_encode_sql_date, ISC_DATE)
ORV_ENCODE(isc_encode_sql_time, ISC_TIME)
ORV_ENCODE(isc_encode_timestamp, ISC_TIMESTAMP)
#undef ORV_DECODE
#undef ORV_ENCODE

/* Loads the Linux library and resolves every entry point; false, with the reason on
 * standard error, when one is missing, so that loading "fbclient.dll" fails as a whole
 * rather than an export calling nothing. */
static BOOL LoadLinuxClient(void) {
  void* library = dlopen(kLinuxClientLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "fbclient bridge: cannot load %s: %s\n", kLinuxClientLibrary, dlerror());
    return FALSE;
  }
  BOOL complete = TRUE;
#define ORV_RESOLVE(name)                                                          \
  linux_##name = (__typeof__(name)*)dlsym(library, #name);                         \
  if (!linux_##name) {                                                             \
    fprintf(stderr, "fbclient bridge: %s lacks %s\n", kLinuxClientLibrary, #name); \
    complete = FALSE;                                                              \
  }
#define ORV_RESOLVE_FORWARDED(ret, name, params, args) ORV_RESOLVE(name)
  ORV_FORWARDED(ORV_RESOLVE_FORWARDED)
  ORV_ADAPTED(ORV_RESOLVE)
#undef ORV_RESOLVE_FORWARDED
#undef ORV_RESOLVE
  return complete;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  DisableThreadLibraryCalls(instance);
  return LoadLinuxClient();
}
