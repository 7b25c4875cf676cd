#pragma once

// The state of one engine connection, shared by the session, the SQL functions
// and the stored procedures: the SQLite handle with head office's file as "main"
// and every database link attached under its own name.

#include "headoffice/engine/ChangeLog.h"
#include "headoffice/engine/Engine.h"
#include "headoffice/engine/OraDate.h"
#include "headoffice/engine/RowLocks.h"
#include "headoffice/engine/SqlTranslate.h"
#include "headoffice/engine/StatementCache.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace headoffice {

// A unique-key violation, under Oracle's own number (ORA-00001).
constexpr int kUniqueViolationCode = 1;

// The largest text or blob one value may grow to inside the engine.
constexpr int kMaxValueBytes = 4 * 1024 * 1024;

// Internal: a cached statement whose translation may be out of date; never
// leaves the session (it translates the statement afresh).
constexpr int kStaleStatementCode = -1;

struct EngineCore
{
    sqlite3* db = nullptr;
    StoreConfig config;
    QSet<QString> linkSchemas;  // attached link names, upper case

    bool txOpen = false;  // begin() was called

    // The open transaction's changes, outside the files, and the locks that
    // stand for them (see ChangeLog.h, RowLocks.h).
    std::shared_ptr<RowLocks> locks;
    int sessionId = 0;
    std::unique_ptr<ChangeLog> changes;
    QList<Change> redo;

    // While a translated statement is prepared, tables of links that the
    // statement does not name with @LINK are refused, as Oracle would not see them.
    bool authorizing = false;
    QSet<QString> allowedSchemas;
    QSet<QString> localNames;  // names the statement defines itself (WITH name AS ...)
    QString deniedTable;
    QSet<QString> preparedReads;  // tables the statement prepared last reads (CachedQuery::reads)
    QHash<QString, QSet<QString>> tablesBySchema;  // upper-case names; "" holds main and temp
    void loadTableNames();

    QDateTime now;       // SYSDATE of the running statement
    QByteArray nowText;  // the same as stored

    SessionLimits limits;
    // A shorter wait for other transactions' row locks, for the statement
    // running now (SELECT ... FOR UPDATE NOWAIT: 0, WAIT n); -1: the limit's.
    int rowWaitMs = -1;
    std::atomic_bool stopped{false};  // set by Session::stop() from any thread
    QDeadlineTimer deadline{QDeadlineTimer::Forever};  // the running statement's time limit
    bool statementRunning = false;    // only a client's statement is ever interrupted
    // Starts a statement's clock (and its SYSDATE); throws ORA-01013 once stopped.
    void startStatement();
    // True once the running statement is out of time or the session stopped;
    // long loops of the engine's own functions ask it.
    bool timeIsUp() const { return statementRunning && (stopped.load() || deadline.hasExpired()); }

    EngineCore() = default;
    ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    void open(const StoreConfig& cfg);

    // Native SQLite statements with positional '?' arguments; throw OraError.
    QList<QVariantList> query(const QString& sql, const QVariantList& args = {});
    qint64 exec(const QString& sql, const QVariantList& args = {});

    // A translated statement with named binds; result columns upper case.
    // dateColumns says which result columns hold dates (by position); without
    // it, columns declared DATE do. Rows go to sink (or into the result).
    ExecResult run(const QString& sql, const QList<Bind>& binds, RowSink* sink = nullptr,
                   const QList<bool>& dateColumns = {});
    // The parts of run(): prepare a translated statement (under the
    // statement's authorisation, see allowedSchemas), then bind, step and
    // reset it. Throw OraError. With `cached`, a query whose tables changed
    // since it was translated (by another program: SQLite prepared it again,
    // or it fails and the schema is not the same any more) fails with
    // kStaleStatementCode before a row is read.
    sqlite3_stmt* prepare(const QString& sql);
    ExecResult step(sqlite3_stmt* statement, const QList<Bind>& binds, RowSink* sink, const QList<bool>& dateColumns,
                    CachedQuery* cached = nullptr);
    // The session's queries, translated and prepared (StatementCache.h).
    StatementCache cache;
    // The schema versions of every attached database, to tell whether a
    // cached translation may be out of date.
    QList<int> schemaVersions();

    // Runs one client statement. Read: a query without changes of its own
    // (with the transaction's changes in view when it has some). Write: its
    // changes join the open transaction, or are committed at once outside one.
    // WriteNow: committed at once in any case (DDL, after the open
    // transaction's own commit, as Oracle does). Waits for other sessions'
    // row locks within the limits. Throws OraError.
    enum class Mode { Read, Write, WriteNow };
    // reads: for a Read, the tables it reads; one the open transaction did
    // not change needs no replay of the transaction's changes.
    ExecResult runStatement(Mode mode, const std::function<ExecResult()>& body, const QSet<QString>* reads = nullptr);
    void commitTransaction();    // throws OraError; the transaction stays open on ORA-00054

    // A query of tables its own open transaction changed reads each of them
    // with the changes laid over what is committed (Transaction.cpp): the
    // committed rows the changes hid left out, the rows they left added from
    // a temporary table of the session. So it runs on what is committed like
    // any other query, without the writers' turn. layOwnChanges fills the
    // tables for the changed ones among reads ("SCHEMA.TABLE") and gives
    // their keys, sorted; ownChangesSql what a query reads instead of one.
    struct Overlay
    {
        QString name;     // temporary table SYS_TX_OVL_n
        QString sql;      // the table with the changes laid over, as a subquery
        QStringList columns;
        quint64 schemaGeneration = 0;
        quint64 filledAt = 0;  // redoVersion the table holds
    };
    QHash<QString, Overlay> overlays;
    quint64 redoVersion = 1;      // moves on with every change of redo
    bool overlayReading = false;  // the engine prepares or runs a query over its own overlays
    QStringList layOwnChanges(const QSet<QString>& reads);
    QString ownChangesSql(const QString& schema, const QString& table, const QStringList& keys) const;
    // Writes changes to the files for good, all or nothing however many files
    // they touch, with the writer's turn held and no SQLite transaction open.
    // Throws OraError (then nothing is written).
    void commitChanges(const QList<Change>& changes);
    // Finishes the commits a killed process left between files (at open).
    void recoverCommits();
    void rollbackTransaction();  // never fails

    OraError lastError(int rc) const;
    // SQL_GET_SEQ's keys: a (kind, name) not seen before starts at 1.
    qint64 nextSequence(const QString& kind, const QString& name);
    // A sequence made by CREATE SEQUENCE: NEXTVAL moves it (ORA-02289 when
    // there is none); CURRVAL is the value this session's last NEXTVAL gave
    // (ORA-08002 before one), whatever other sessions took since.
    qint64 sequenceNextValue(const QString& name);
    qint64 sequenceCurrentValue(const QString& name);
    QHash<QString, qint64> sequenceValues;  // CURRVAL of each sequence, this session's
    // The columns of a table with their Oracle types; schema "" is head
    // office's file (or a temporary table). Empty when there is no such table.
    QList<sql::ColumnInfo> columnsOf(const QString& schema, const QString& table);

    // ROWNUM counters of the running statement (see SqlRownum.cpp), by query block.
    QHash<qint64, qint64> rownumAccepted;
};

// The type Oracle gives a bound value (NULL for an empty string).
sql::Type bindType(const QVariant& value);

void registerFunctions(EngineCore& core);
// Number and date arithmetic, ROWNUM counters (SqlArithmetic.cpp); called by registerFunctions.
void registerArithmetic(EngineCore& core);

// VARCHAR2(n) and CHAR(n) columns of a table hold at most n bytes of UTF-8
// (Oracle's default length semantics in a UTF-8 database: a Korean syllable
// takes three): triggers refuse longer values with ORA-12899, naming the
// value's length and the column's, as Oracle does. Throws OraError.
void addLengthChecks(sqlite3* db, const QString& schema, const QString& table);
// The function those triggers call: every connection that writes such a
// table has it (the engine's own do; a loader writing with SQLite alone
// calls this first).
void registerLengthCheck(sqlite3* db);

} // namespace headoffice
