// A session's statements and its transaction against the files shared with
// every other session of the world (see ChangeLog.h and RowLocks.h).
//
// What Oracle's default isolation promises, and this keeps: each statement
// sees what was committed before it began plus its own transaction's
// changes; writers of different rows never wait for each other; a writer of a
// row another open transaction has changed waits for that transaction, then
// runs again on what it left (Oracle restarts such a statement too); no
// statement ever fails because another transaction committed meanwhile.

#include "headoffice/engine/EngineCore.h"
#include "headoffice/engine/SqlTokens.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QRandomGenerator>
#include <QThread>

#include <sqlite3.h>

namespace headoffice {

namespace {

OraError busy()
{
    return OraError{54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")};
}

OraError cancelled()
{
    return OraError{1013, QStringLiteral("user requested cancel of current operation")};
}

bool isSnapshotConflict(const OraError& e)
{
    return e.code == 8177;
}

// "unique constraint (TALLYRA.T.C) violated" -> "T"
QString uniqueViolationTable(const OraError& e)
{
    if (e.code != kUniqueViolationCode)
        return {};
    const qsizetype open = e.message.indexOf(QLatin1String("(TALLYRA."));
    if (open < 0)
        return {};
    return e.message.mid(open + 9).section(QLatin1Char('.'), 0, 0).section(QLatin1Char(')'), 0, 0);
}

// Holds the right to write the world's files for one statement.
class Writer
{
public:
    Writer(RowLocks& locks, int session) : m_locks(locks), m_session(session) {}
    ~Writer() { release(); }
    bool acquire(const QDeadlineTimer& deadline, const std::function<bool()>& giveUp)
    {
        m_held = m_locks.acquireWriter(m_session, deadline, giveUp);
        return m_held;
    }
    void release()
    {
        if (m_held)
            m_locks.releaseWriter(m_session);
        m_held = false;
    }

private:
    RowLocks& m_locks;
    int m_session;
    bool m_held = false;
};

// The files a list of changes writes: head office's ("main") and links'
// (temporary tables belong to the connection, not to a file).
QStringList filesOf(const QList<Change>& changes)
{
    QStringList files;
    for (const Change& c : changes)
        if (c.schema != QLatin1String("temp") && !files.contains(c.schema))
            files << c.schema;
    return files;
}

QByteArray encode(const QList<Change>& changes)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << qint32(changes.size());
    for (const Change& c : changes) {
        out << qint8(c.op) << c.schema << c.table << c.row.inserted << c.row.id << c.newRowid << qint32(c.values.size());
        for (const Cell& v : c.values)
            out << qint32(v.type) << v.i << v.d << v.bytes;
    }
    return bytes;
}

QList<Change> decode(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    qint32 n = 0;
    in >> n;
    QList<Change> changes;
    for (qint32 k = 0; k < n && in.status() == QDataStream::Ok; ++k) {
        Change c;
        qint8 op = 0;
        qint32 values = 0;
        in >> op >> c.schema >> c.table >> c.row.inserted >> c.row.id >> c.newRowid >> values;
        c.op = Change::Op(op);
        for (qint32 v = 0; v < values && in.status() == QDataStream::Ok; ++v) {
            Cell cell;
            qint32 type = 0;
            in >> type >> cell.i >> cell.d >> cell.bytes;
            cell.type = type;
            c.values << cell;
        }
        changes << c;
    }
    if (in.status() != QDataStream::Ok)
        throw OraError{600, QStringLiteral("internal error code, arguments: [recover], [unreadable commit record]")};
    return changes;
}

QString applied(const QString& file)
{
    return QStringLiteral("\"%1\".SYS_TX_APPLIED").arg(file);
}

// Whether a query reading these tables would see any of the changes.
bool readsAnyOf(const QSet<QString>& reads, const QList<Change>& changes)
{
    for (const Change& c : changes)
        if (reads.contains(sql::asciiUpper(c.schema) + QLatin1Char('.') + sql::asciiUpper(c.table)))
            return true;
    return false;
}

} // namespace

// SQLite commits a transaction over several WAL files one file after the
// other: a process killed in between leaves some files committed and others
// not. So a commit that writes more than one file goes in three steps:
//  1. its changes are recorded in head office's file (SYS_TX_PENDING), alone;
//  2. they are written to every file, each file marked in the same SQLite
//     transaction (SYS_TX_APPLIED) with the commit's number;
//  3. the record is deleted.
// A record found at the next start belongs to a commit that was cut in step 2
// (or before 3): every file without its mark gets its part of the changes
// then (recoverCommits), so every file ends with all of the commit; the record
// is deleted only after that, alone, so a kill while it is being finished
// leaves it to be finished again. A commit cut before step 1 ended leaves
// nothing anywhere. Marks of ended commits are dropped when a file next gets
// one (a commit's mark stays while its record does: without it, its part
// would be written to that file twice).
void EngineCore::commitChanges(const QList<Change>& list)
{
    auto rollbackQuietly = [this] {
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (const OraError&) {
        }
    };
    const QStringList files = filesOf(list);
    if (files.size() <= 1) {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            changes->replay(list);
            exec(QStringLiteral("COMMIT"));
        } catch (const OraError&) {
            rollbackQuietly();
            throw;
        }
        return;
    }
    const qint64 id = qint64(QRandomGenerator::global()->generate64() >> 1);
    QList<Change> durable;
    for (const Change& c : list)
        if (c.schema != QLatin1String("temp"))
            durable << c;
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        exec(QStringLiteral("INSERT INTO main.SYS_TX_PENDING (ID, REDO) VALUES (?, ?)"), {id, encode(durable)});
        exec(QStringLiteral("COMMIT"));
    } catch (const OraError&) {
        rollbackQuietly();
        throw;
    }
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        changes->replay(list);
        for (const QString& f : files) {
            exec(QStringLiteral("DELETE FROM %1 WHERE ID NOT IN (SELECT ID FROM main.SYS_TX_PENDING)").arg(applied(f)));
            exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (?)").arg(applied(f)), {id});
        }
        exec(QStringLiteral("COMMIT"));
    } catch (const OraError&) {
        rollbackQuietly();
        // A COMMIT that failed may still have committed the files before the
        // one it failed on: then the record stays, and the next session to
        // open finishes the commit in the others. Otherwise nothing of it
        // reached a file: the record goes (should this fail too, the next
        // start finds every file without the mark and tries the changes
        // again, on the same rows).
        try {
            bool anyFile = false;
            for (const QString& f : files)
                anyFile = anyFile || !query(QStringLiteral("SELECT 1 FROM %1 WHERE ID = ?").arg(applied(f)), {id}).isEmpty();
            if (!anyFile)
                exec(QStringLiteral("DELETE FROM main.SYS_TX_PENDING WHERE ID = ?"), {id});
        } catch (const OraError&) {
        }
        throw;
    }
    exec(QStringLiteral("DELETE FROM main.SYS_TX_PENDING WHERE ID = ?"), {id});
}

void EngineCore::recoverCommits()
{
    for (const QVariantList& record : query(QStringLiteral("SELECT ID, REDO FROM main.SYS_TX_PENDING ORDER BY rowid"))) {
        const qint64 id = record.value(0).toLongLong();
        const QList<Change> all = decode(record.value(1).toByteArray());
        QList<Change> missing;
        QStringList marks;
        for (const QString& f : filesOf(all)) {
            if (f != QLatin1String("main") && !linkSchemas.contains(f))
                continue;  // a link this world no longer has
            if (!query(QStringLiteral("SELECT 1 FROM %1 WHERE ID = ?").arg(applied(f)), {id}).isEmpty())
                continue;
            marks << f;
            for (const Change& c : all)
                if (c.schema == f)
                    missing << c;
        }
        // The record goes only once every file has its part, in a
        // transaction of its own: deleted in the one that finishes the files,
        // it would be committed with head office's file, which SQLite commits
        // first, and a kill before the links' files left them without their
        // part and nothing to finish it at the next start.
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            changes->replay(missing);
            for (const QString& f : marks)
                exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (?)").arg(applied(f)), {id});
            exec(QStringLiteral("COMMIT"));
        } catch (const OraError& e) {
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (const OraError&) {
            }
            qWarning("head office: a commit cut short could not be finished (%s); it is dropped", qPrintable(e.text()));
        }
        exec(QStringLiteral("DELETE FROM main.SYS_TX_PENDING WHERE ID = ?"), {id});
        changes->reset();
    }
}

QStringList EngineCore::layOwnChanges(const QSet<QString>& reads)
{
    QMap<QString, std::pair<QString, QString>> tables;  // key -> (schema, table) as SQLite names them
    for (const Change& c : std::as_const(redo)) {
        const QString key = sql::asciiUpper(c.schema) + QLatin1Char('.') + sql::asciiUpper(c.table);
        if (reads.contains(key))
            tables.insert(key, {c.schema, c.table});
    }
    auto ident = [](QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); };
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        const QString& schema = it.value().first;
        const QString& table = it.value().second;
        Overlay& o = overlays[it.key()];
        const quint64 generation = locks->schemaGeneration();
        if (o.name.isEmpty() || o.schemaGeneration != generation) {
            QStringList columns;
            QStringList declared;
            for (const QVariantList& row : query(QStringLiteral("PRAGMA %1.table_info(%2)").arg(ident(schema), ident(table)))) {
                columns << row.value(1).toString();
                declared << ident(row.value(1).toString()) + QLatin1Char(' ') + row.value(2).toString();
            }
            if (o.name.isEmpty() || o.columns != columns) {
                if (!o.name.isEmpty()) {
                    changes->forgetOverlay(o.name);
                    exec(QStringLiteral("DROP TABLE temp.%1").arg(ident(o.name)));
                }
                else
                    o.name = QStringLiteral("SYS_TX_OVL_%1").arg(overlays.size());
                // The table's own declared types: the columns compare and
                // convert as the table's do.
                exec(QStringLiteral("CREATE TEMP TABLE %1 (\"__TX_HIDE\" INTEGER, %2)").arg(ident(o.name), declared.join(QLatin1Char(','))));
                QStringList quoted;
                for (const QString& c : std::as_const(columns))
                    quoted << ident(c);
                const QString list = quoted.join(QLatin1Char(','));
                const QString over = QStringLiteral("temp.") + ident(o.name);
                o.sql = QStringLiteral("(SELECT %1 FROM %2.%3 WHERE rowid NOT IN (SELECT \"__TX_HIDE\" FROM %4 WHERE \"__TX_HIDE\" IS NOT NULL)"
                                       " UNION ALL SELECT %1 FROM %4 WHERE \"__TX_HIDE\" IS NULL)")
                            .arg(list, ident(schema), ident(table), over);
                o.columns = columns;
                o.filledAt = 0;
            }
            o.schemaGeneration = generation;
        }
        if (o.filledAt != redoVersion) {
            changes->layOver(o.name, schema, table, redo, int(o.columns.size()));
            o.filledAt = redoVersion;
        }
    }
    return tables.keys();
}

QString EngineCore::ownChangesSql(const QString& schema, const QString& table, const QStringList& keys) const
{
    const QString name = sql::asciiUpper(table);
    for (const QString& s : schema.isEmpty() ? QStringList{QStringLiteral("MAIN"), QStringLiteral("TEMP")}
                                             : QStringList{sql::asciiUpper(schema)}) {
        const QString key = s + QLatin1Char('.') + name;
        if (keys.contains(key))
            return overlays.value(key).sql;
    }
    return {};
}

ExecResult EngineCore::runStatement(Mode mode, const std::function<ExecResult()>& body, const QSet<QString>* reads)
{
    // A query of a transaction without changes (or none in the tables it
    // reads, or with them laid over, see layOwnChanges) reads what is
    // committed, like any statement outside a transaction: no lock, no wait,
    // and no writer waits for it. Only a query that reads a changed table
    // where its translation could not lay the changes over runs with them
    // replayed, in the writers' turn.
    if (mode == Mode::Read && (redo.isEmpty() || (reads && !readsAnyOf(*reads, redo)))) {
        rownumAccepted.clear();
        return body();
    }

    const auto giveUp = [this] { return stopped.load(); };
    // Every wait of this statement together stays within the lock-wait limit,
    // and within the statement's own time.
    QDeadlineTimer waitDeadline(qMax(1, limits.lockWaitMs));
    if (deadline.deadlineNSecs() < waitDeadline.deadlineNSecs())
        waitDeadline = deadline;
    QDeadlineTimer rowWaitDeadline = waitDeadline;
    if (rowWaitMs >= 0 && QDeadlineTimer(rowWaitMs).deadlineNSecs() < waitDeadline.deadlineNSecs())
        rowWaitDeadline = QDeadlineTimer(rowWaitMs);
    auto waitForHolder = [&](int holder) {
        switch (locks->waitFor(sessionId, holder, rowWaitDeadline, giveUp)) {
        case RowLocks::Wait::Released:
            return;
        case RowLocks::Wait::Deadlock:
            throw OraError{60, QStringLiteral("deadlock detected while waiting for resource")};
        case RowLocks::Wait::GaveUp:
            throw cancelled();
        case RowLocks::Wait::TimedOut:
            throw busy();
        }
    };

    for (;;) {
        Writer writer(*locks, sessionId);
        if (!writer.acquire(waitDeadline, giveUp))
            throw stopped.load() ? cancelled() : busy();
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        ExecResult result;
        QList<Change> made;
        try {
            changes->replay(redo);
            changes->startRecording();
            rownumAccepted.clear();  // a statement run again counts its rows afresh
            result = body();
            made = changes->stopRecording();
        } catch (const OraError& e) {
            changes->stopRecording();
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (const OraError&) {
            }
            writer.release();
            if (isSnapshotConflict(e)) {
                // Another process wrote meanwhile: run again on what it left.
                if (waitDeadline.hasExpired())
                    throw busy();
                QThread::msleep(10);
                continue;
            }
            // A unique key another open transaction is about to free (by
            // deleting or changing its row): Oracle waits for it too.
            const QString table = uniqueViolationTable(e);
            const int holder = table.isEmpty() ? 0 : locks->holderInTable(table, sessionId);
            if (holder == 0)
                throw;
            waitForHolder(holder);
            continue;
        }

        // Sequences are no part of a transaction: they move on for good.
        QList<Change> sequences;
        for (qsizetype i = made.size() - 1; i >= 0; --i) {
            if (made[i].schema == QLatin1String("main")
                && made[i].table.compare(QLatin1String("SQL_SEQUENCE"), Qt::CaseInsensitive) == 0)
                sequences.prepend(made.takeAt(i));
        }
        const QList<QString> keys = changes->lockKeys(made);
        const int holder = locks->holderOf(keys, sessionId);
        if (holder != 0) {
            // A row another open transaction changed: wait for its end and
            // run again, on what it left.
            exec(QStringLiteral("ROLLBACK"));
            writer.release();
            waitForHolder(holder);
            continue;
        }
        if (mode == Mode::WriteNow || !txOpen) {
            if (filesOf(made + sequences).size() <= 1) {
                exec(QStringLiteral("COMMIT"));
                return result;
            }
            // One statement writing several files commits as a transaction does.
            exec(QStringLiteral("ROLLBACK"));
            commitChanges(sequences + made);
            return result;
        }
        exec(QStringLiteral("ROLLBACK"));
        if (!sequences.isEmpty()) {
            exec(QStringLiteral("BEGIN IMMEDIATE"));
            changes->replay(sequences);
            exec(QStringLiteral("COMMIT"));
        }
        locks->hold(keys, sessionId);
        redo += made;
        ++redoVersion;
        return result;
    }
}

void EngineCore::commitTransaction()
{
    if (redo.isEmpty()) {
        rollbackTransaction();
        return;
    }
    Writer writer(*locks, sessionId);
    if (!writer.acquire(QDeadlineTimer(qMax(1, limits.statementMs)), [this] { return stopped.load(); }))
        throw busy();
    try {
        commitChanges(redo);
    } catch (const OraError&) {
        writer.release();
        rollbackTransaction();
        throw;
    }
    writer.release();
    rollbackTransaction();  // the changes are in the files now: forget them and free their locks
}

void EngineCore::rollbackTransaction()
{
    redo.clear();
    ++redoVersion;
    changes->reset();
    locks->release(sessionId);
}

} // namespace headoffice
