/*
 * Records a statement's direct row changes through SQLite's pre-update hook. It replays a
 * transaction's recorded changes into a fresh SQLite transaction, names the row and unique-key
 * locks those changes need, and writes what the changes leave of one table into a temporary
 * overlay table. The hook feeds record(), which names each row by its committed rowid or by its
 * order of insertion, and keeps two maps between insertion ids and the rowids of the current run;
 * replay() rebuilds those maps as it runs each change again, so a later change to an inserted row
 * finds it. Column lists and unique indexes are cached per table and cleared at every replay.
 */
#include "headoffice/engine/ChangeLog.h"

#include "headoffice/engine/Engine.h"
#include "headoffice/engine/RowLocks.h"

#include <QVariant>

// The pre-update hook is built into Debian's libsqlite3; its header declares
// it only on request.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

namespace headoffice {

namespace {

// Copies a SQLite value into an owned Cell so it outlives the hook call. A null pointer, and any
// type not handled below, become SQL NULL.
Cell cellOf(sqlite3_value* v)
{
    Cell c;
    c.type = v ? sqlite3_value_type(v) : SQLITE_NULL;
    switch (c.type) {
    case SQLITE_INTEGER:
        c.i = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        c.d = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        // The pointer is fetched before the length, so the length counts the bytes of the form
        // just read; the copy keeps embedded zero bytes and stores no terminator.
        const void* p = c.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
        c.bytes = QByteArray(static_cast<const char*>(p), sqlite3_value_bytes(v));
        break;
    }
    default:
        c.type = SQLITE_NULL;
    }
    return c;
}

// The inverse of cellOf: binds a Cell at a 1-based parameter index. SQLITE_TRANSIENT makes SQLite
// take its own copy of text and blob bytes, so the Cell may go away right after the bind.
void bindCell(sqlite3_stmt* st, int index, const Cell& c)
{
    switch (c.type) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(st, index, c.i);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(st, index, c.d);
        break;
    case SQLITE_TEXT:
        sqlite3_bind_text(st, index, c.bytes.constData(), int(c.bytes.size()), SQLITE_TRANSIENT);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(st, index, c.bytes.constData(), int(c.bytes.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(st, index);
    }
}

// A value as a unique index compares it: 1 and 1.0 are the same key.
void appendKeyPart(QByteArray& key, const Cell& c)
{
    // A float with an integral value is written as that integer, so 3.0 and 3 both give "I3";
    // other floats use 17 significant digits, which is enough to tell any two doubles apart.
    if (c.type == SQLITE_FLOAT && c.d == double(qint64(c.d))) {
        key += 'I' + QByteArray::number(qint64(c.d));
    } else if (c.type == SQLITE_FLOAT) {
        key += 'F' + QByteArray::number(c.d, 'g', 17);
    } else if (c.type == SQLITE_INTEGER) {
        key += 'I' + QByteArray::number(c.i);
    } else {
        // Text and blob put their byte length before the bytes, so the parts "ab","c" and "a","bc"
        // give different keys ("T2:ab" then "T1:c" against "T1:a" then "T2:bc"); the 'T' or 'B'
        // prefix keeps equal bytes of text and blob apart.
        key += (c.type == SQLITE_TEXT ? 'T' : 'B') + QByteArray::number(c.bytes.size()) + ':' + c.bytes;
    }
    key += '\x1f';
}

// Quotes an identifier by doubling any embedded double quote, so a"b becomes "a""b".
QString ident(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString tableName(const QString& schema, const QString& table)
{
    return ident(schema) + QLatin1Char('.') + ident(table);
}

// Turns the connection's last error into an OraError. Any failure other than an interrupt becomes
// ORA-00600 with SQLite's own message in the arguments.
OraError replayError(sqlite3* db)
{
    // Stopped by the statement's time limit, as any statement is.
    if (sqlite3_errcode(db) == SQLITE_INTERRUPT)
        return OraError{1013, QStringLiteral("user requested cancel of current operation")};
    return OraError{600, QStringLiteral("internal error code, arguments: [replay], [%1]").arg(QString::fromUtf8(sqlite3_errmsg(db)))};
}

} // namespace

// The hook gets this object as its context, so the ChangeLog must live until the destructor
// removes the hook; installing it replaces any pre-update hook the connection had.
ChangeLog::ChangeLog(sqlite3* db)
    : m_db(db)
{
    sqlite3_preupdate_hook(m_db, &ChangeLog::hook, this);
}

ChangeLog::~ChangeLog()
{
    // keys() returns a copy, so forgetOverlay may erase entries of m_overlays while this loop
    // runs.
    for (const QString& overlay : m_overlays.keys())
        forgetOverlay(overlay);
    sqlite3_preupdate_hook(m_db, nullptr, nullptr);
}

// Static entry point SQLite calls before each row change; it passes the change on to record() only
// while recording, and only when the change is not made by a trigger.
void ChangeLog::hook(void* self, sqlite3* db, int op, const char* schema, const char* table, qint64 oldRowid,
                     qint64 newRowid)
{
    auto* log = static_cast<ChangeLog*>(self);
    // Changes made by triggers are made again when the direct change is replayed.
    if (!log->m_recording || sqlite3_preupdate_depth(db) > 0) {
        return;
    }
    log->record(op, QString::fromUtf8(schema), QString::fromUtf8(table), oldRowid, newRowid);
}

// A rowid that currently belongs to a row this transaction inserted ("schema.table@rowid" in
// m_insertedId) is named by its insertion id; any other rowid names a committed row.
RowRef ChangeLog::refOf(const QString& schema, const QString& table, qint64 rowid) const
{
    const auto it = m_insertedId.constFind(schema + QLatin1Char('.') + table + QLatin1Char('@') + QString::number(rowid));
    if (it != m_insertedId.cend()) {
        return RowRef{true, it.value()};
    }
    return RowRef{false, rowid};
}

void ChangeLog::record(int op, const QString& schema, const QString& table, qint64 oldRowid, qint64 newRowid)
{
    Change c;
    c.schema = schema;
    c.table = table;
    c.newRowid = newRowid;
    const QString prefix = schema + QLatin1Char('.') + table;
    if (op == SQLITE_INSERT) {
        c.op = Change::Insert;
        // Each insert takes the next insertion id, counting from 1 after reset().
        c.row = RowRef{true, ++m_nextInserted};
    } else {
        c.op = op == SQLITE_DELETE ? Change::Delete : Change::Update;
        // For an update or a delete, oldRowid is the row's rowid before the change, which is the
        // rowid m_insertedId is keyed by.
        c.row = refOf(schema, table, oldRowid);
    }
    // Inserts and updates keep every new column value in column order; deletes keep none.
    if (c.op != Change::Delete) {
        const int n = sqlite3_preupdate_count(m_db);
        for (int i = 0; i < n; ++i) {
            sqlite3_value* v = nullptr;
            sqlite3_preupdate_new(m_db, i, &v);
            c.values << cellOf(v);
        }
    }
    // An inserted row's "@" entry moves from its old rowid to its new one, and its "#" entry
    // points to the new rowid. For example, insertion id 1 placed at rowid 7 in main.T gives
    // "main.T@7" -> 1 and "main.T#1" -> 7. After a delete, only the "@" entry is removed.
    if (c.row.inserted) {
        m_insertedId.remove(prefix + QLatin1Char('@') + QString::number(oldRowid));
        if (c.op != Change::Delete) {
            m_insertedId.insert(prefix + QLatin1Char('@') + QString::number(newRowid), c.row.id);
            m_insertedRowid.insert(prefix + QLatin1Char('#') + QString::number(c.row.id), newRowid);
        }
    }
    m_statement << c;
}

void ChangeLog::startRecording()
{
    m_statement.clear();
    m_recording = true;
}

// Stops the hook from recording and hands over the statement's changes, leaving m_statement empty.
QList<Change> ChangeLog::stopRecording()
{
    m_recording = false;
    return std::exchange(m_statement, {});
}

// Only the insertion-id state is cleared; the caches of columns, indexes and overlay statements
// stay.
void ChangeLog::reset()
{
    m_nextInserted = 0;
    m_insertedId.clear();
    m_insertedRowid.clear();
}

// Runs one statement and returns all of its rows: integers as qlonglong, every other value as
// text. A prepare failure throws the connection's error; reading stops at the first step that
// returns no row.
QList<QList<QVariant>> ChangeLog::pragma(const QString& text)
{
    QList<QList<QVariant>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, text.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throw replayError(m_db);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        QList<QVariant> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            row << (sqlite3_column_type(st, i) == SQLITE_INTEGER
                        ? QVariant(qlonglong(sqlite3_column_int64(st, i)))
                        : QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)))));
        }
        rows << row;
    }
    sqlite3_finalize(st);
    return rows;
}

// Cached per "schema.table"; the names are column 1 of table_info. replay() clears the cache, so
// each run reads the current columns.
QStringList ChangeLog::columns(const QString& schema, const QString& table)
{
    const QString key = schema + QLatin1Char('.') + table;
    auto it = m_columns.find(key);
    if (it == m_columns.end()) {
        QStringList names;
        for (const auto& row : pragma(QStringLiteral("PRAGMA %1.table_info(%2)").arg(ident(schema), ident(table)))) {
            names << row.value(1).toString();
        }
        it = m_columns.insert(key, names);
    }
    return it.value();
}

// The unique keys lockKeys builds lock names from, cached per table. The returned reference lives
// inside m_unique, so it must not be held across replay(), which clears that cache.
const QList<ChangeLog::UniqueIndex>& ChangeLog::uniqueIndexes(const QString& schema, const QString& table)
{
    const QString key = schema + QLatin1Char('.') + table;
    auto it = m_unique.find(key);
    if (it != m_unique.end()) {
        return it.value();
    }
    QList<UniqueIndex> list;
    const auto info = pragma(QStringLiteral("PRAGMA %1.table_info(%2)").arg(ident(schema), ident(table)));
    int pkColumns = 0;
    bool integerPk = false;
    for (const auto& row : info) {
        // In table_info, column 5 is the column's position in the primary key (0 when not in it),
        // and column 2 is its declared type.
        if (row.value(5).toInt() > 0) {
            ++pkColumns;
            integerPk = row.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    }
    // A primary key made of one INTEGER column is the rowid itself, so it is listed as a key with
    // no columns, which lockKeys reads as the rowid.
    if (pkColumns == 1 && integerPk) {
        list << UniqueIndex{QStringLiteral("rowid"), {}};
    }
    for (const auto& row : pragma(QStringLiteral("PRAGMA %1.index_list(%2)").arg(ident(schema), ident(table)))) {
        // seq, name, unique, origin, partial
        if (row.value(2).toInt() != 1 || row.value(4).toInt() != 0) {
            continue;
        }
        UniqueIndex u;
        u.name = row.value(1).toString();
        // index_info gives the table's column number in column 1. An index with no columns, or
        // with a column numbered -1, is left out.
        for (const auto& col : pragma(QStringLiteral("PRAGMA %1.index_info(%2)").arg(ident(schema), ident(u.name)))) {
            u.columns << col.value(1).toInt();
        }
        if (!u.columns.isEmpty() && !u.columns.contains(-1)) {
            list << u;
        }
    }
    return m_unique.insert(key, list).value();
}

// For each change outside temp, a committed row gives a row key. Every change that is not a delete
// also gives one key per unique index, built from its new values. Rows the transaction inserted
// get no row key.
QList<QString> ChangeLog::lockKeys(const QList<Change>& changes)
{
    QList<QString> keys;
    for (const Change& c : changes) {
        // A temporary table is the connection's own.
        if (c.schema == QLatin1String("temp")) {
            continue;
        }
        if (!c.row.inserted) {
            keys << RowLocks::rowKey(c.schema, c.table, c.row.id);
        }
        if (c.op == Change::Delete) {
            continue;
        }
        for (const UniqueIndex& u : uniqueIndexes(c.schema, c.table)) {
            QByteArray value;
            bool hasNull = false;
            if (u.columns.isEmpty()) {
                // A rowid key takes the rowid the change left, encoded as an integer part, for
                // example "I42\x1f".
                appendKeyPart(value, Cell{SQLITE_INTEGER, c.newRowid, 0, {}});
            }
            for (int col : u.columns) {
                // value() returns a NULL Cell for a column number past the stored values, so such
                // a key is skipped like any key containing a NULL. A unique index on (A,B) with
                // the values 1 and 'x' gives "I1\x1fT1:x\x1f".
                const Cell cell = c.values.value(col);
                hasNull = hasNull || cell.type == SQLITE_NULL;
                appendKeyPart(value, cell);
            }
            // NULLs never clash in a unique index.
            if (!hasNull) {
                keys << RowLocks::uniqueKey(c.schema, c.table, u.name, value);
            }
        }
    }
    return keys;
}

void ChangeLog::layOver(const QString& overlay, const QString& schema, const QString& table,
                        const QList<Change>& changes, int columnCount)
{
    // The last values of every row the changes leave, by (inserted, id): the
    // order in which they were first written is kept, so a query without
    // ORDER BY lists inserted rows as they came.
    QList<qint64> hidden;
    QList<std::pair<RowRef, QList<Cell>>> rows;
    QHash<QPair<bool, qint64>, qsizetype> at;
    for (const Change& c : changes) {
        if (c.schema.compare(schema, Qt::CaseInsensitive) != 0 || c.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        const QPair<bool, qint64> key(c.row.inserted, c.row.id);
        // A committed row that the changes update or delete is hidden once from the committed
        // table; the values it keeps, if any, come from rows.
        if (!c.row.inserted && c.op != Change::Insert && !hidden.contains(c.row.id))
            hidden << c.row.id;
        const auto it = at.constFind(key);
        if (c.op == Change::Delete) {
            // When a row seen earlier is deleted, its values are cleared but its slot stays, so a
            // later write to the same key fills the same slot. A deleted committed row that was
            // never updated here is only hidden.
            if (it != at.cend())
                rows[it.value()].second.clear();  // gone; a cleared entry writes nothing
            continue;
        }
        // Each change that keeps a row must carry exactly one value per overlay column; otherwise
        // the table's shape differs from the recorded change.
        if (c.values.size() != columnCount)
            throw OraError{600, QStringLiteral("internal error code, arguments: [overlay], [%1.%2 changed]").arg(schema, table)};
        if (it != at.cend()) {
            rows[it.value()].second = c.values;
        } else {
            at.insert(key, rows.size());
            rows.append({c.row, c.values});
        }
    }

    // The three statements of an overlay are prepared once (a query after
    // every change of the console's transactions fills it again).
    OverlayStatements& st = m_overlays[overlay];
    const auto finalize = [](OverlayStatements& o) {
        sqlite3_finalize(o.clear);
        sqlite3_finalize(o.hide);
        sqlite3_finalize(o.put);
        o = OverlayStatements{};
    };
    // The statements are prepared again whenever the column count differs. With columnCount 2,
    // hide is "INSERT INTO temp."o" VALUES (?,NULL,NULL)" and put is "INSERT INTO temp."o" VALUES
    // (NULL,?,?)".
    if (st.columns != columnCount) {
        finalize(st);
        const QString target = QStringLiteral("temp.") + ident(overlay);
        const QStringList sql{QStringLiteral("DELETE FROM ") + target,
                              QStringLiteral("INSERT INTO %1 VALUES (?%2)").arg(target, QStringLiteral(",NULL").repeated(columnCount)),
                              QStringLiteral("INSERT INTO %1 VALUES (NULL%2)").arg(target, QStringLiteral(",?").repeated(columnCount))};
        sqlite3_stmt** out[] = {&st.clear, &st.hide, &st.put};
        for (int i = 0; i < 3; ++i) {
            if (sqlite3_prepare_v3(m_db, sql[i].toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, out[i], nullptr) != SQLITE_OK) {
                // The error is read before finalizing, because finalizing can change the
                // connection's error message.
                const OraError e = replayError(m_db);
                finalize(st);
                throw e;
            }
        }
        st.columns = columnCount;
    }
    // Each statement is reset whether or not it succeeds, so it can be stepped again on the next
    // call.
    auto step = [this](sqlite3_stmt* statement) {
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE)
            throw replayError(m_db);
    };
    // Clearing, hiding and putting happen in one SQLite transaction. On any error it is rolled
    // back, and the overlay keeps its earlier content.
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw replayError(m_db);
    try {
        step(st.clear);
        for (qint64 rowid : std::as_const(hidden)) {
            sqlite3_bind_int64(st.hide, 1, rowid);
            step(st.hide);
        }
        for (const auto& row : std::as_const(rows)) {
            if (row.second.isEmpty())
                continue;
            int n = 0;
            for (const Cell& v : row.second)
                bindCell(st.put, ++n, v);
            step(st.put);
        }
        // Releases the copies of the last row's values that are still bound to put.
        sqlite3_clear_bindings(st.put);
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw replayError(m_db);
    } catch (const OraError&) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Finalizes and drops the overlay's statements; an unknown name does nothing.
void ChangeLog::forgetOverlay(const QString& overlay)
{
    const auto it = m_overlays.find(overlay);
    if (it == m_overlays.end())
        return;
    sqlite3_finalize(it->clear);
    sqlite3_finalize(it->hide);
    sqlite3_finalize(it->put);
    m_overlays.erase(it);
}

void ChangeLog::replay(const QList<Change>& changes)
{
    // Column lists and unique indexes are read again during this run, and the insertion maps are
    // rebuilt from the replayed changes.
    m_columns.clear();
    m_unique.clear();
    m_insertedId.clear();
    m_insertedRowid.clear();
    const bool wasRecording = m_recording;
    // The hook ignores the replay's own writes while recording is off.
    m_recording = false;
    for (const Change& c : changes) {
        const QString prefix = c.schema + QLatin1Char('.') + c.table;
        qint64 rowid = c.row.id;
        if (c.row.inserted && c.op != Change::Insert) {
            // An inserted row's update or delete looks up its rowid in this run. When the id is
            // unknown, -1 is bound, no row changes, and the check below throws.
            rowid = m_insertedRowid.value(prefix + QLatin1Char('#') + QString::number(c.row.id), -1);
        }
        QString sql;
        const QStringList cols = c.op == Change::Delete ? QStringList() : columns(c.schema, c.table);
        // The recorded values must match the table's current column count, since every statement
        // below lists all of the columns.
        if (c.op != Change::Delete && cols.size() != c.values.size()) {
            throw OraError{600, QStringLiteral("internal error code, arguments: [replay], [%1 changed]").arg(prefix)};
        }
        QStringList parts;
        switch (c.op) {
        case Change::Insert:
            for (const QString& col : cols) {
                parts << ident(col);
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(tableName(c.schema, c.table), parts.join(QLatin1Char(',')),
                           QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')));
            break;
        case Change::Update:
            for (const QString& col : cols) {
                parts << ident(col) + QStringLiteral("=?");
            }
            // An update sets every column, and the rowid is bound last, after all the values.
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(tableName(c.schema, c.table), parts.join(QLatin1Char(',')));
            break;
        case Change::Delete:
            sql = QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(tableName(c.schema, c.table));
            break;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            m_recording = wasRecording;
            throw replayError(m_db);
        }
        int n = 0;
        for (const Cell& v : c.values) {
            bindCell(st, ++n, v);
        }
        if (c.op != Change::Insert) {
            sqlite3_bind_int64(st, ++n, rowid);
        }
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        // An update or a delete must change exactly one row; any other count means the row is not
        // where it was when the change was recorded.
        if (rc != SQLITE_DONE || (c.op != Change::Insert && sqlite3_changes(m_db) != 1)) {
            m_recording = wasRecording;
            throw replayError(m_db);
        }
        if (c.row.inserted) {
            // An inserted row's rowid in this run is SQLite's last insert rowid for an insert, and
            // the rowid just bound for an update or a delete.
            const qint64 now = c.op == Change::Insert ? sqlite3_last_insert_rowid(m_db) : rowid;
            if (c.op == Change::Delete) {
                m_insertedId.remove(prefix + QLatin1Char('@') + QString::number(now));
            } else {
                m_insertedRowid.insert(prefix + QLatin1Char('#') + QString::number(c.row.id), now);
                m_insertedId.insert(prefix + QLatin1Char('@') + QString::number(now), c.row.id);
            }
        }
    }
    m_recording = wasRecording;
}

} // namespace headoffice
