// The Firebird client library, loaded at run time by file name.
//
// Every client function the access layer calls is bound by name when the library is
// loaded; one the library does not export is bound to a stub that raises the plain
// error "GDS function is not linked" when called, so loading never fails for a missing
// entry point. Only types and constants come from ibase.h: nothing is linked.
//
// Libraries are shared process-wide: AcquireClientLibrary returns the one already loaded
// under the same name (ignoring letter case and surrounding blanks), and an empty name
// means the first library loaded, or the platform's defaults (platform/env.h: "gds32.dll"
// then "fbclient.dll" on Windows, "libgds.so.0" then "libfbclient.so.2" on Linux).
// A loaded library stays loaded until the process ends.
#pragma once

#include <ibase.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/env.h"

namespace orv {

// The default library names, tried in this order when no name is given. The error
// message of a failed default load names the first.
inline constexpr const char* kDefaultClientLibrary = kFirstClientLibraryFile;
inline constexpr const char* kFirebirdClientLibrary = kSecondClientLibraryFile;

class TFBClientLibrary {
 public:
  // Binds every entry point of an already loaded module.
  TFBClientLibrary(std::string name, void* module);
  TFBClientLibrary(const TFBClientLibrary&) = delete;
  TFBClientLibrary& operator=(const TFBClientLibrary&) = delete;

  // The name it was requested under (trimmed), or the default name that loaded.
  const std::string& Name() const { return name_; }

  // Entry points (signatures as the client library declares them).
  ISC_STATUS(*isc_attach_database)
  (ISC_STATUS*, short, const ISC_SCHAR*, isc_db_handle*, short, const ISC_SCHAR*);
  ISC_STATUS (*isc_detach_database)(ISC_STATUS*, isc_db_handle*);
  ISC_STATUS (*isc_drop_database)(ISC_STATUS*, isc_db_handle*);
  ISC_STATUS(*isc_database_info)
  (ISC_STATUS*, isc_db_handle*, short, const ISC_SCHAR*, short, ISC_SCHAR*);
  ISC_STATUS (*isc_start_multiple)(ISC_STATUS*, isc_tr_handle*, short, void*);
  ISC_STATUS (*isc_commit_transaction)(ISC_STATUS*, isc_tr_handle*);
  ISC_STATUS (*isc_rollback_transaction)(ISC_STATUS*, isc_tr_handle*);
  ISC_STATUS (*isc_commit_retaining)(ISC_STATUS*, isc_tr_handle*);
  ISC_STATUS (*isc_rollback_retaining)(ISC_STATUS*, isc_tr_handle*);
  ISC_LONG (*isc_sqlcode)(const ISC_STATUS*);
  ISC_LONG (*isc_interprete)(ISC_SCHAR*, ISC_STATUS**);
  // The bounded form of isc_interprete; nullptr when the library lacks it.
  ISC_LONG (*fb_interpret)(ISC_SCHAR*, unsigned int, const ISC_STATUS**);
  ISC_STATUS(*isc_service_attach)
  (ISC_STATUS*, unsigned short, const ISC_SCHAR*, isc_svc_handle*, unsigned short,
   const ISC_SCHAR*);
  ISC_STATUS (*isc_service_detach)(ISC_STATUS*, isc_svc_handle*);
  ISC_STATUS(*isc_service_query)
  (ISC_STATUS*, isc_svc_handle*, isc_resv_handle*, unsigned short, const ISC_SCHAR*, unsigned short,
   const ISC_SCHAR*, unsigned short, ISC_SCHAR*);
  ISC_STATUS(*isc_service_start)
  (ISC_STATUS*, isc_svc_handle*, isc_resv_handle*, unsigned short, const ISC_SCHAR*);
  ISC_STATUS (*isc_dsql_alloc_statement2)(ISC_STATUS*, isc_db_handle*, isc_stmt_handle*);
  ISC_STATUS(*isc_dsql_prepare)
  (ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short, const ISC_SCHAR*, unsigned short,
   XSQLDA*);
  ISC_STATUS (*isc_dsql_describe)(ISC_STATUS*, isc_stmt_handle*, unsigned short, XSQLDA*);
  ISC_STATUS (*isc_dsql_describe_bind)(ISC_STATUS*, isc_stmt_handle*, unsigned short, XSQLDA*);
  ISC_STATUS(*isc_dsql_execute)
  (ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short, const XSQLDA*);
  ISC_STATUS(*isc_dsql_execute2)
  (ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short, const XSQLDA*, const XSQLDA*);
  ISC_STATUS (*isc_dsql_fetch)(ISC_STATUS*, isc_stmt_handle*, unsigned short, const XSQLDA*);
  ISC_STATUS (*isc_dsql_free_statement)(ISC_STATUS*, isc_stmt_handle*, unsigned short);
  ISC_STATUS(*isc_dsql_sql_info)
  (ISC_STATUS*, isc_stmt_handle*, short, const ISC_SCHAR*, short, ISC_SCHAR*);
  ISC_STATUS(*isc_create_blob2)
  (ISC_STATUS*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, ISC_QUAD*, short,
   const ISC_SCHAR*);
  ISC_STATUS(*isc_open_blob2)
  (ISC_STATUS*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, ISC_QUAD*, ISC_USHORT,
   const ISC_UCHAR*);
  ISC_STATUS(*isc_get_segment)
  (ISC_STATUS*, isc_blob_handle*, unsigned short*, unsigned short, ISC_SCHAR*);
  ISC_STATUS (*isc_put_segment)(ISC_STATUS*, isc_blob_handle*, unsigned short, const ISC_SCHAR*);
  ISC_STATUS (*isc_close_blob)(ISC_STATUS*, isc_blob_handle*);
  ISC_STATUS (*isc_cancel_blob)(ISC_STATUS*, isc_blob_handle*);

 private:
  std::string name_;
};

// The first place that loading the client library by name (the default names when it is
// empty, trimmed as Acquire trims it) would rely on although someone other than root
// could change it, as UnsafePlaceOf describes it; empty when there is none.
std::string UnsafeClientLibraryPlace(const std::string& name);

// A list of loaded libraries, guarded by its own lock. The process keeps one (see
// AcquireClientLibrary); tests make their own to watch the lookup rules.
class TFBClientLibraryList {
 public:
  TFBClientLibraryList() = default;
  TFBClientLibraryList(const TFBClientLibraryList&) = delete;
  TFBClientLibraryList& operator=(const TFBClientLibraryList&) = delete;

  // The library listed under name (trimmed, any letter case; an empty name matches the
  // first entry), loading and listing it when there is none. Raises the plain error
  // "Cannot load client DLL: " + name when it cannot be loaded, and
  // UnsafePermissionsText of the place when UnsafeClientLibraryPlace names one (nothing
  // is loaded then); nothing is listed in either case.
  TFBClientLibrary& Acquire(const std::string& name);
  // The names listed, in order.
  std::vector<std::string> Names();

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<TFBClientLibrary>> libraries_;
};

// The process-wide library for a name, as TFBClientLibraryList::Acquire.
TFBClientLibrary& AcquireClientLibrary(const std::string& name);
// The names of the process-wide list, in order.
std::vector<std::string> LoadedClientLibraryNames();

}  // namespace orv
