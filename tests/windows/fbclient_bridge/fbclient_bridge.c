/*
 * fbclient.dll for Wine: the Windows Firebird client's entry points, each
 * handing its call to Debian's Linux client library (libfbclient.so.2), so
 * that the Windows console under Wine talks to the machine's real Firebird
 * server through the real client. A test aid only: it stands in for the
 * Firebird installation a store's computer has and never ships.
 *
 * Built with winegcc as a Wine builtin (fbclient.dll.so). Two calling
 * conventions meet here: the callers are Windows x64 code (ms_abi), the
 * client is System V code. Every export below is declared ms_abi and calls the
 * client with its own convention.
 *
 * The types agree on both sides, which is what lets the structures pass
 * through untouched: ISC_STATUS is intptr_t (64-bit on both), ISC_LONG and
 * ISC_ULONG are 32-bit on both (long on Win64, int on LP64 Linux), handles
 * are unsigned int on both, pointers are 64-bit, and XSQLDA/XSQLVAR, ISC_QUAD
 * and ISC_ARRAY_DESC are built only of those and of short/char. The one
 * `long` in ibase.h (isc_blob_ctl, for blob filters) is used by nothing here.
 */

/* winegcc compiles as for Windows (_WIN32, __stdcall = ms_abi); ibase.h would
 * then declare the Linux client's functions ms_abi too. They are System V. */
#undef WIN32
#undef _WIN32
#undef __WIN32__
#include <ibase.h>

#include <stdint.h>
#include <string.h>

#define EXPORT __attribute__((ms_abi, visibility("default")))

/* A status vector holding one error code. */
static ISC_STATUS refuse(ISC_STATUS* status, ISC_STATUS code)
{
    if (status) {
        status[0] = isc_arg_gds;
        status[1] = code;
        status[2] = isc_arg_end;
    }
    return code;
}

EXPORT ISC_LONG bridge_fb_interpret(ISC_SCHAR* buffer, unsigned int size, const ISC_STATUS** status)
{
    return fb_interpret(buffer, size, status);
}

EXPORT ISC_STATUS bridge_fb_cancel_operation(ISC_STATUS* status, isc_db_handle* db, ISC_USHORT option)
{
    return fb_cancel_operation(status, db, option);
}

EXPORT ISC_STATUS bridge_isc_array_get_slice(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                             ISC_QUAD* id, const ISC_ARRAY_DESC* desc, void* slice,
                                             ISC_LONG* length)
{
    return isc_array_get_slice(status, db, tr, id, desc, slice, length);
}

EXPORT ISC_STATUS bridge_isc_array_lookup_bounds(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                                 const ISC_SCHAR* table, const ISC_SCHAR* column,
                                                 ISC_ARRAY_DESC* desc)
{
    return isc_array_lookup_bounds(status, db, tr, table, column, desc);
}

EXPORT ISC_STATUS bridge_isc_array_put_slice(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                             ISC_QUAD* id, const ISC_ARRAY_DESC* desc, void* slice,
                                             ISC_LONG* length)
{
    return isc_array_put_slice(status, db, tr, id, desc, slice, length);
}

EXPORT ISC_STATUS bridge_isc_attach_database(ISC_STATUS* status, short nameLength, const ISC_SCHAR* name,
                                             isc_db_handle* db, short dpbLength, const ISC_SCHAR* dpb)
{
    return isc_attach_database(status, nameLength, name, db, dpbLength, dpb);
}

EXPORT ISC_STATUS bridge_isc_detach_database(ISC_STATUS* status, isc_db_handle* db)
{
    return isc_detach_database(status, db);
}

EXPORT ISC_STATUS bridge_isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob)
{
    return isc_close_blob(status, blob);
}

EXPORT ISC_STATUS bridge_isc_create_blob2(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                          isc_blob_handle* blob, ISC_QUAD* id, short bpbLength,
                                          const ISC_SCHAR* bpb)
{
    return isc_create_blob2(status, db, tr, blob, id, bpbLength, bpb);
}

EXPORT ISC_STATUS bridge_isc_open_blob2(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                        isc_blob_handle* blob, ISC_QUAD* id, ISC_USHORT bpbLength,
                                        const ISC_UCHAR* bpb)
{
    return isc_open_blob2(status, db, tr, blob, id, bpbLength, bpb);
}

EXPORT ISC_STATUS bridge_isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob, unsigned short* actual,
                                         unsigned short size, ISC_SCHAR* buffer)
{
    return isc_get_segment(status, blob, actual, size, buffer);
}

EXPORT ISC_STATUS bridge_isc_put_segment(ISC_STATUS* status, isc_blob_handle* blob, unsigned short length,
                                         const ISC_SCHAR* buffer)
{
    return isc_put_segment(status, blob, length, buffer);
}

EXPORT ISC_STATUS bridge_isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* tr)
{
    return isc_commit_transaction(status, tr);
}

EXPORT ISC_STATUS bridge_isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* tr)
{
    return isc_rollback_transaction(status, tr);
}

/* The client's own transaction element (one per database), as
 * isc_start_multiple takes them. */
struct Teb
{
    isc_db_handle* database;
    int tpbLength;
    const ISC_SCHAR* tpb;
};

/* Variadic: (database handle*, tpb length, tpb) for each of `count`
 * databases. The Windows caller's variable arguments are read as ms_abi
 * lays them out and handed on as the vector form of the same call. */
EXPORT ISC_STATUS bridge_isc_start_transaction(ISC_STATUS* status, isc_tr_handle* tr, short count, ...)
{
    enum { MaxDatabases = 16 };
    struct Teb teb[MaxDatabases];
    if (count < 1 || count > MaxDatabases) {
        return refuse(status, isc_bad_teb_form);
    }
    __builtin_ms_va_list args;
    __builtin_ms_va_start(args, count);
    for (short i = 0; i < count; ++i) {
        teb[i].database = __builtin_va_arg(args, isc_db_handle*);
        teb[i].tpbLength = __builtin_va_arg(args, int);
        teb[i].tpb = __builtin_va_arg(args, const ISC_SCHAR*);
    }
    __builtin_ms_va_end(args);
    return isc_start_multiple(status, tr, count, teb);
}

EXPORT ISC_STATUS bridge_isc_dsql_allocate_statement(ISC_STATUS* status, isc_db_handle* db, isc_stmt_handle* stmt)
{
    return isc_dsql_allocate_statement(status, db, stmt);
}

EXPORT ISC_STATUS bridge_isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* stmt, unsigned short dialect,
                                           XSQLDA* da)
{
    return isc_dsql_describe(status, stmt, dialect, da);
}

EXPORT ISC_STATUS bridge_isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* stmt, unsigned short dialect,
                                                XSQLDA* da)
{
    return isc_dsql_describe_bind(status, stmt, dialect, da);
}

EXPORT ISC_STATUS bridge_isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                          unsigned short dialect, const XSQLDA* da)
{
    return isc_dsql_execute(status, tr, stmt, dialect, da);
}

EXPORT ISC_STATUS bridge_isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                           unsigned short dialect, const XSQLDA* in, const XSQLDA* out)
{
    return isc_dsql_execute2(status, tr, stmt, dialect, in, out);
}

EXPORT ISC_STATUS bridge_isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* stmt, unsigned short dialect,
                                        const XSQLDA* da)
{
    return isc_dsql_fetch(status, stmt, dialect, da);
}

EXPORT ISC_STATUS bridge_isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* stmt, unsigned short option)
{
    return isc_dsql_free_statement(status, stmt, option);
}

EXPORT ISC_STATUS bridge_isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                          unsigned short length, const ISC_SCHAR* sql, unsigned short dialect,
                                          XSQLDA* da)
{
    return isc_dsql_prepare(status, tr, stmt, length, sql, dialect, da);
}

EXPORT ISC_STATUS bridge_isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* stmt, short itemsLength,
                                           const ISC_SCHAR* items, short bufferLength, ISC_SCHAR* buffer)
{
    return isc_dsql_sql_info(status, stmt, itemsLength, items, bufferLength, buffer);
}

EXPORT ISC_LONG bridge_isc_sqlcode(const ISC_STATUS* status)
{
    return isc_sqlcode(status);
}

EXPORT ISC_LONG bridge_isc_vax_integer(const ISC_SCHAR* bytes, short length)
{
    return isc_vax_integer(bytes, length);
}

EXPORT ISC_STATUS bridge_isc_service_attach(ISC_STATUS* status, unsigned short nameLength, const ISC_SCHAR* name,
                                            isc_svc_handle* svc, unsigned short spbLength, const ISC_SCHAR* spb)
{
    return isc_service_attach(status, nameLength, name, svc, spbLength, spb);
}

EXPORT ISC_STATUS bridge_isc_service_query(ISC_STATUS* status, isc_svc_handle* svc, isc_resv_handle* reserved,
                                           unsigned short sendLength, const ISC_SCHAR* send,
                                           unsigned short requestLength, const ISC_SCHAR* request,
                                           unsigned short bufferLength, ISC_SCHAR* buffer)
{
    return isc_service_query(status, svc, reserved, sendLength, send, requestLength, request, bufferLength, buffer);
}

EXPORT ISC_STATUS bridge_isc_service_detach(ISC_STATUS* status, isc_svc_handle* svc)
{
    return isc_service_detach(status, svc);
}

/* Events: the block is plain data and is built by the client. Up to 15
 * names (the client's own limit); they are handed on as fixed arguments,
 * of which the client reads `count`. */
EXPORT ISC_LONG bridge_isc_event_block(ISC_UCHAR** events, ISC_UCHAR** results, ISC_USHORT count, ...)
{
    enum { MaxNames = 15 };
    ISC_SCHAR* names[MaxNames] = {0};
    if (count > MaxNames) {
        return 0;
    }
    __builtin_ms_va_list args;
    __builtin_ms_va_start(args, count);
    for (ISC_USHORT i = 0; i < count; ++i) {
        names[i] = __builtin_va_arg(args, ISC_SCHAR*);
    }
    __builtin_ms_va_end(args);
    return isc_event_block(events, results, count, names[0], names[1], names[2], names[3], names[4], names[5],
                           names[6], names[7], names[8], names[9], names[10], names[11], names[12], names[13],
                           names[14]);
}

EXPORT void bridge_isc_event_counts(ISC_ULONG* counts, short length, ISC_UCHAR* events, const ISC_UCHAR* results)
{
    isc_event_counts(counts, length, events, results);
}

/* Waiting for events is refused: the client would call the Windows
 * caller's routine from a thread of its own, a Linux thread Wine knows
 * nothing of, with the wrong calling convention. The console waits for no
 * events; a caller that asks is told the feature is not supported. */
EXPORT ISC_STATUS bridge_isc_que_events(ISC_STATUS* status, isc_db_handle* db, ISC_LONG* id, short length,
                                        const ISC_UCHAR* events, void* routine, void* argument)
{
    (void)db; (void)id; (void)length; (void)events; (void)routine; (void)argument;
    return refuse(status, isc_wish_list);
}

EXPORT ISC_STATUS bridge_isc_cancel_events(ISC_STATUS* status, isc_db_handle* db, ISC_LONG* id)
{
    return isc_cancel_events(status, db, id);
}
