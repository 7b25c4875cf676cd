#pragma once

// The head-office stand-in's statement engine: one Session per client connection,
// running the Oracle statements the console sends against SQLite files (head
// office's tables in one file, one file per database link), with Oracle's meaning.
//
// This header is the contract between the engine and the network server that
// wraps it; the server never looks inside a statement.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace headoffice {

// An error in Oracle's form. text() gives "ORA-01017: invalid username/password; logon denied".
// The codes are Oracle's own: 1 is a unique-key violation, as on Oracle.
struct OraError
{
    int code = 0;
    QString message;

    QString text() const
    {
        return QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(message);
    }
};

// A bind by name (":NAME" in the statement, name given without the colon, any case).
// A null QVariant is SQL NULL. Out binds receive their value after a PL/SQL block.
struct Bind
{
    QString name;
    QVariant value;
    bool out = false;
};

struct ExecResult
{
    QStringList columns;       // upper case; duplicates kept in order
    QList<QVariantList> rows;  // every row; values: null, qlonglong, double, QString, QDateTime
    qint64 rowsAffected = -1;  // for INSERT/UPDATE/DELETE; -1 for queries
    QList<Bind> outBinds;      // values of the out binds, after a PL/SQL block
};

// One value of a result row as the engine reads it, for a RowSink. Text and
// blob bytes belong to the engine and are valid only during the call.
struct ValueRef
{
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob, Date };
    Kind kind = Kind::Null;
    qint64 integer = 0;           // Integer; Date: the Julian day
    double real = 0;              // Real
    int msecsOfDay = 0;           // Date: the time of day (wall clock, no zone)
    const char* bytes = nullptr;  // Text (UTF-8), Blob
    qsizetype size = 0;
};

// Receives a query's rows as they are read, in place of ExecResult::rows
// (the server writes them straight into its answer).
class RowSink
{
public:
    virtual ~RowSink() = default;
    // The result starts, or starts again (a statement run once more after a
    // wait): rows given before are void.
    virtual void start(const QStringList& columns) = 0;
    // One row's values, in column order.
    virtual void row(const ValueRef* values, int count) = 0;
};

// Bounds of one session's work.
struct SessionLimits
{
    int statementMs = 20000;  // a statement running longer fails with ORA-01013
    int lockWaitMs = 10000;   // a wait for another session's lock longer fails with ORA-00054
    // A larger result fails with ORA-04030: every row goes to the client in
    // one answer, held whole in memory until it is sent. The console's
    // largest list (a large world's record list) is a few MiB.
    qint64 resultBytes = 64LL * 1024 * 1024;
};

struct StoreConfig
{
    QString mainDatabase;            // SQLite file with head office's tables
    QMap<QString, QString> links;    // database link name (upper case) -> SQLite file
};

class Session
{
public:
    explicit Session(const StoreConfig& config); // throws OraError
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs one statement. Outside an explicit transaction it commits by itself;
    // inside one, its effects (on head office and over every link) wait for
    // commit() or vanish with rollback(). Throws OraError.
    ExecResult execute(const QString& sql, const QList<Bind>& binds = {});
    // The same, with a query's rows given to `rows` as they are read; the
    // result's `rows` stay empty. Nothing else differs.
    ExecResult execute(const QString& sql, const QList<Bind>& binds, RowSink& rows);

    void begin();    // throws OraError when a transaction is already open
    void commit();   // no-op without a transaction
    void rollback(); // no-op without a transaction
    bool inTransaction() const;

    void setLimits(const SessionLimits& limits);
    // Thread-safe: ends the running statement (and any wait), and refuses every
    // later one, with ORA-01013. The server calls it when it stops.
    void stop();

private:
    ExecResult execute(const QString& sql, const QList<Bind>& binds, RowSink* rows);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace headoffice
