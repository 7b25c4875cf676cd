/*
 * A Windows program that makes the Firebird client calls the console and
 * Qt's QIBASE driver make, through fbclient.dll, and prints what came back;
 * fbclient_under_wine.sh runs it under Wine with the Firebird client for
 * Wine and compares. What goes wrong when a call crosses from Windows x64 to
 * System V with a wrong type shows here: a variadic call read wrongly, a
 * descriptor of the wrong layout, a 64-bit status read as 32 bits.
 *
 *   client_calls.exe <database>     the SYSDBA password in FB_PASSWORD
 */
#include <ibase.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static ISC_STATUS_ARRAY status;

static void report(const char* what)
{
    char text[512];
    const ISC_STATUS* p = status;
    printf("%s: error sqlcode=%d", what, (int)isc_sqlcode(status));
    while (fb_interpret(text, sizeof text, &p) > 0) {
        printf(" | %s", text);
    }
    printf("\n");
}

#define CHECK(call, what)              \
    do {                               \
        if (call) {                    \
            report(what);              \
            return 1;                  \
        }                              \
    } while (0)

static int add(char* buf, int n, char tag, const char* value)
{
    const int len = (int)strlen(value);
    buf[n++] = tag;
    buf[n++] = (char)len;
    memcpy(buf + n, value, len);
    return n + len;
}

int main(int argc, char** argv)
{
    const char* password = getenv("FB_PASSWORD");
    if (argc != 2 || !password) {
        fprintf(stderr, "usage: FB_PASSWORD=... client_calls.exe <database>\n");
        return 2;
    }
    char dpb[256];
    int n = 0;
    dpb[n++] = isc_dpb_version1;
    n = add(dpb, n, isc_dpb_user_name, "SYSDBA");
    n = add(dpb, n, isc_dpb_password, password);
    n = add(dpb, n, isc_dpb_lc_ctype, "UTF8");

    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    CHECK(isc_attach_database(status, 0, argv[1], &db, (short)n, dpb), "attach");
    /* variadic: one database, its handle, an empty parameter block */
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version};
    CHECK(isc_start_transaction(status, &tr, 1, &db, (int)sizeof tpb, tpb), "transaction");

    /* parameters in: an INTEGER and a Korean VARCHAR */
    CHECK(isc_dsql_allocate_statement(status, &db, &stmt), "allocate");
    const char* insert = "INSERT INTO SYSTEM_OPTION_LIST (IDX, OPTION_GB, OPTION_NM) VALUES (?, 'POS', ?)";
    CHECK(isc_dsql_prepare(status, &tr, &stmt, 0, insert, SQL_DIALECT_V6, NULL), "prepare insert");
    XSQLDA* in = (XSQLDA*)calloc(1, XSQLDA_LENGTH(2));
    in->version = SQLDA_VERSION1;
    in->sqln = 2;
    CHECK(isc_dsql_describe_bind(status, &stmt, SQLDA_VERSION1, in), "describe bind");
    printf("parameters: %d\n", in->sqld);
    int idx = 777;
    const char name[] = "\xed\x95\x9c\xec\x86\xa5 \xea\xb9\x80\xeb\xb0\xa5"; /* "한솥 김밥" in UTF-8 */
    in->sqlvar[0].sqltype = SQL_LONG;
    in->sqlvar[0].sqlscale = 0;
    in->sqlvar[0].sqllen = sizeof idx;
    in->sqlvar[0].sqldata = (char*)&idx;
    in->sqlvar[0].sqlind = NULL;
    in->sqlvar[1].sqltype = SQL_TEXT;
    in->sqlvar[1].sqllen = (short)strlen(name);
    in->sqlvar[1].sqldata = (char*)name;
    in->sqlvar[1].sqlind = NULL;
    CHECK(isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, in), "insert");
    CHECK(isc_dsql_free_statement(status, &stmt, DSQL_drop), "free insert");

    /* columns out: described, then fetched row by row */
    stmt = 0;
    CHECK(isc_dsql_allocate_statement(status, &db, &stmt), "allocate select");
    XSQLDA* out = (XSQLDA*)calloc(1, XSQLDA_LENGTH(3));
    out->version = SQLDA_VERSION1;
    out->sqln = 3;
    const char* select = "SELECT IDX, OPTION_NM, DVC_NM FROM SYSTEM_OPTION_LIST ORDER BY IDX";
    CHECK(isc_dsql_prepare(status, &tr, &stmt, 0, select, SQL_DIALECT_V6, out), "prepare select");
    printf("columns: %d", out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR* v = &out->sqlvar[i];
        printf(" %.*s", v->aliasname_length, v->aliasname);
        v->sqldata = (char*)calloc(1, v->sqllen + 2);
        v->sqlind = (short*)calloc(1, sizeof(short));
    }
    printf("\n");
    char info[] = {isc_info_sql_stmt_type};
    char answer[16];
    CHECK(isc_dsql_sql_info(status, &stmt, sizeof info, info, sizeof answer, answer), "statement info");
    printf("statement type: %d\n", (int)isc_vax_integer(answer + 3, (short)isc_vax_integer(answer + 1, 2)));
    CHECK(isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, NULL), "select");
    ISC_STATUS fetched;
    while ((fetched = isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, out)) == 0) {
        XSQLVAR* v = out->sqlvar;
        printf("row: %d|%.*s|", *(int*)v[0].sqldata, *(short*)v[1].sqldata, v[1].sqldata + 2);
        if (*v[2].sqlind < 0) {
            printf("NULL\n");
        } else {
            printf("%.*s\n", *(short*)v[2].sqldata, v[2].sqldata + 2);
        }
    }
    if (fetched != 100) {
        report("fetch");
        return 1;
    }
    CHECK(isc_dsql_free_statement(status, &stmt, DSQL_drop), "free select");

    /* an error comes back whole: its code, its text */
    stmt = 0;
    CHECK(isc_dsql_allocate_statement(status, &db, &stmt), "allocate bad");
    if (isc_dsql_prepare(status, &tr, &stmt, 0, "SELECT NOPE FROM NOWHERE", SQL_DIALECT_V6, NULL)) {
        report("bad statement");
    }
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    CHECK(isc_rollback_transaction(status, &tr), "rollback");

    /* waiting for events is refused */
    ISC_LONG id = 0;
    static const ISC_UCHAR events[] = {1, 0};
    if (isc_que_events(status, &db, &id, sizeof events, events, NULL, NULL)) {
        report("events");
    }
    /* cancelling on an idle connection: the client's answer, no crash */
    fb_cancel_operation(status, &db, fb_cancel_raise);
    printf("cancel answered: %d\n", status[0] == 1);
    CHECK(isc_detach_database(status, &db), "detach");

    /* the service manager, as the console reads the server's properties */
    char spb[256];
    n = 0;
    spb[n++] = isc_spb_version;
    spb[n++] = isc_spb_current_version;
    n = add(spb, n, isc_spb_user_name, "SYSDBA");
    n = add(spb, n, isc_spb_password, password);
    isc_svc_handle svc = 0;
    CHECK(isc_service_attach(status, 0, "localhost:service_mgr", &svc, (unsigned short)n, spb), "service attach");
    char items[] = {isc_info_svc_server_version};
    char reply[256];
    CHECK(isc_service_query(status, &svc, NULL, 0, NULL, sizeof items, items, sizeof reply, reply), "service query");
    if (reply[0] == isc_info_svc_server_version) {
        printf("server version known: %d\n", (int)isc_vax_integer(reply + 1, 2) > 0);
    }
    CHECK(isc_service_detach(status, &svc), "service detach");
    printf("done\n");
    return 0;
}
