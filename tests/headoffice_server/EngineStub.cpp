// A stand-in for the statement engine while the real one is being written:
// runs the statement text as it is on SQLite (no Oracle dialect), and answers
// an anonymous block ("BEGIN ...") by echoing "<NAME>:" + the in value to each
// out bind. Enough to test the server, protocol and driver around it.

#include "headoffice/engine/Engine.h"

#include <sqlite3.h>

namespace headoffice {

struct Session::Impl
{
    sqlite3* db = nullptr;
    bool inTx = false;

    // Runs SQL with no result rows, such as BEGIN or COMMIT, and turns any failure into OraError
    // 900 carrying SQLite's message.
    void run(const char* sql)
    {
        char* msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
            // The message is copied into the error before sqlite3_free releases its buffer.
            OraError e{900, QString::fromUtf8(msg ? msg : "error")};
            sqlite3_free(msg);
            throw e;
        }
    }
};

Session::Session(const StoreConfig& config)
    : d(std::make_unique<Impl>())
{
    // Without SQLITE_OPEN_CREATE a missing database file fails here with code 1034 and no empty
    // file is made; the close releases any handle the failed open allocated.
    if (sqlite3_open_v2(config.mainDatabase.toUtf8().constData(), &d->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(d->db);
        throw OraError{1034, QStringLiteral("ORACLE not available")};
    }
    sqlite3_busy_timeout(d->db, 2000);
}

Session::~Session()
{
    if (d->inTx) {
        sqlite3_exec(d->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(d->db);
}

ExecResult Session::execute(const QString& sql, const QList<Bind>& binds)
{
    ExecResult r;
    // Any text that starts with BEGIN after trimming never reaches SQLite: each out bind comes
    // back as its upper-cased name, a colon and its value (bind "msg" holding "hi" gives
    // "MSG:hi"), and in binds are dropped.
    if (sql.trimmed().startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive)) {
        for (const Bind& b : binds) {
            if (b.out) {
                r.outBinds.append(Bind{b.name, QVariant(b.name.toUpper() + QLatin1Char(':') + b.value.toString()), true});
            }
        }
        return r;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(d->db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        throw OraError{900, QString::fromUtf8(sqlite3_errmsg(d->db))};
    }
    for (const Bind& b : binds) {
        // Names are looked up with a leading colon, and a bind the statement doesn't use (index 0)
        // is skipped rather than reported.
        const int idx = sqlite3_bind_parameter_index(st, (":" + b.name.toUtf8()).constData());
        if (idx == 0) {
            continue;
        }
        // Only LongLong values bind as integers; every other non-null type, int and dates
        // included, is bound as its text.
        if (b.value.isNull()) {
            sqlite3_bind_null(st, idx);
        } else if (b.value.metaType().id() == QMetaType::LongLong) {
            sqlite3_bind_int64(st, idx, b.value.toLongLong());
        } else {
            const QByteArray text = b.value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, because text goes out of scope at
            // the end of this branch.
            sqlite3_bind_text(st, idx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    const int cols = sqlite3_column_count(st);
    for (int c = 0; c < cols; ++c) {
        r.columns << QString::fromUtf8(sqlite3_column_name(st, c)).toUpper();
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: row << QVariant(qlonglong(sqlite3_column_int64(st, c))); break;
            case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(st, c)); break;
            case SQLITE_NULL: row << QVariant(); break;
            // Text and blob columns both come back as QString.
            default: row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)))); break;
            }
        }
        r.rows << row;
    }
    // On a failure during stepping, the rows read so far are dropped and the statement is
    // finalized before the throw.
    if (rc != SQLITE_DONE) {
        OraError e{900, QString::fromUtf8(sqlite3_errmsg(d->db))};
        sqlite3_finalize(st);
        throw e;
    }
    // sqlite3_changes counts the last INSERT, UPDATE or DELETE, so after statements such as CREATE
    // this can still show an earlier count.
    if (cols == 0) {
        r.rowsAffected = sqlite3_changes(d->db);
    }
    sqlite3_finalize(st);
    return r;
}

void Session::begin()
{
    if (d->inTx) {
        // A second begin while a transaction is open is refused with 1453 rather than nested.
        throw OraError{1453, QStringLiteral("SET TRANSACTION must be first statement of transaction")};
    }
    d->run("BEGIN");
    d->inTx = true;
}

void Session::commit()
{
    if (d->inTx) {
        // inTx is cleared before COMMIT runs, so a failed COMMIT leaves the session marked as
        // outside a transaction; commit and rollback without begin do nothing.
        d->inTx = false;
        d->run("COMMIT");
    }
}

void Session::rollback()
{
    if (d->inTx) {
        d->inTx = false;
        d->run("ROLLBACK");
    }
}

bool Session::inTransaction() const
{
    return d->inTx;
}

} // namespace headoffice
