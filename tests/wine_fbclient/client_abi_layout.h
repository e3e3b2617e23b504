/* The sizes and offsets of the client library's types that cross the bridge, as the
 * 64-bit Linux client library has them. The bridge (built by winegcc, LP64) and the
 * Windows programs' tests (built by MinGW-w64, LLP64) both include this header after
 * <ibase.h>, so that a type whose layout differs between the two data models (a "long"
 * somewhere) stops either build instead of corrupting memory at run time. */
#ifndef ORV_WINE_FBCLIENT_CLIENT_ABI_LAYOUT_H
#define ORV_WINE_FBCLIENT_CLIENT_ABI_LAYOUT_H

#include <stddef.h>

#ifdef __cplusplus
#define ORV_LAYOUT_ASSERT(condition) static_assert(condition, #condition)
#else
#define ORV_LAYOUT_ASSERT(condition) _Static_assert(condition, #condition)
#endif

/* Scalars: the status vector's entries are pointer-sized, ISC_LONG is 32 bits on both
 * sides (int on LP64, long on LLP64), handles are 32-bit unsigned on 64-bit systems. */
ORV_LAYOUT_ASSERT(sizeof(void*) == 8);
ORV_LAYOUT_ASSERT(sizeof(ISC_STATUS) == 8);
ORV_LAYOUT_ASSERT(sizeof(ISC_LONG) == 4);
ORV_LAYOUT_ASSERT(sizeof(ISC_ULONG) == 4);
ORV_LAYOUT_ASSERT(sizeof(ISC_SHORT) == 2);
ORV_LAYOUT_ASSERT(sizeof(ISC_USHORT) == 2);
ORV_LAYOUT_ASSERT(sizeof(ISC_SCHAR) == 1);
ORV_LAYOUT_ASSERT(sizeof(ISC_INT64) == 8);
ORV_LAYOUT_ASSERT(sizeof(FB_API_HANDLE) == 4);
ORV_LAYOUT_ASSERT(sizeof(isc_db_handle) == 4);
ORV_LAYOUT_ASSERT(sizeof(isc_tr_handle) == 4);
ORV_LAYOUT_ASSERT(sizeof(isc_stmt_handle) == 4);
ORV_LAYOUT_ASSERT(sizeof(isc_blob_handle) == 4);
ORV_LAYOUT_ASSERT(sizeof(isc_svc_handle) == 4);
ORV_LAYOUT_ASSERT(sizeof(isc_resv_handle) == 4);

/* Values that statements read and write in place. */
ORV_LAYOUT_ASSERT(sizeof(ISC_QUAD) == 8);
ORV_LAYOUT_ASSERT(sizeof(ISC_DATE) == 4);
ORV_LAYOUT_ASSERT(sizeof(ISC_TIME) == 4);
ORV_LAYOUT_ASSERT(sizeof(ISC_TIMESTAMP) == 8);

/* The statement descriptors, which the library reads and fills field by field. */
ORV_LAYOUT_ASSERT(sizeof(XSQLVAR) == 160);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, sqltype) == 0);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, sqlscale) == 2);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, sqlsubtype) == 4);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, sqllen) == 6);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, sqldata) == 8);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, sqlind) == 16);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, sqlname_length) == 24);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, sqlname) == 26);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, relname_length) == 58);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, relname) == 60);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, ownname_length) == 92);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, ownname) == 94);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, aliasname_length) == 126);
ORV_LAYOUT_ASSERT(offsetof(XSQLVAR, aliasname) == 128);
ORV_LAYOUT_ASSERT(sizeof(XSQLDA) == 184);
ORV_LAYOUT_ASSERT(offsetof(XSQLDA, version) == 0);
ORV_LAYOUT_ASSERT(offsetof(XSQLDA, sqldaid) == 2);
ORV_LAYOUT_ASSERT(offsetof(XSQLDA, sqldabc) == 12);
ORV_LAYOUT_ASSERT(offsetof(XSQLDA, sqln) == 16);
ORV_LAYOUT_ASSERT(offsetof(XSQLDA, sqld) == 18);
ORV_LAYOUT_ASSERT(offsetof(XSQLDA, sqlvar) == 24);

#undef ORV_LAYOUT_ASSERT

#endif
