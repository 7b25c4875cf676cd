#pragma once

// The changes of one session's open transaction, kept outside the files.
//
// SQLite lets one connection write a file at a time, Oracle lets every
// session write its own rows. So a statement of an open transaction runs in a
// short SQLite transaction of its own: the transaction's earlier changes are
// replayed into it, the statement runs, its changes are recorded (SQLite's
// pre-update hook, direct changes only: triggers make theirs again on replay),
// and everything is rolled back. COMMIT replays the changes once more and
// commits them. Between statements the transaction holds no lock on the files,
// only row locks (RowLocks.h), so other sessions write other rows meanwhile.
//
// Rows the transaction inserted have no stable rowid (each replay may give
// them another): the log names them by their order of insertion.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace headoffice {

struct Cell
{
    int type = 5;  // SQLite's fundamental type; 5 = NULL
    qint64 i = 0;
    double d = 0;
    QByteArray bytes;  // text (UTF-8) or blob
};

struct RowRef
{
    bool inserted = false;  // true: the transaction's id-th inserted row; false: a committed row by rowid
    qint64 id = 0;
};

struct Change
{
    enum Op { Insert, Update, Delete };
    Op op = Insert;
    QString schema;  // "main", a link, or "temp"
    QString table;
    RowRef row;
    QList<Cell> values;  // the row's new values (Insert, Update), in column order
    qint64 newRowid = 0; // the rowid the change left (Insert, Update), in this run
};

class ChangeLog
{
public:
    explicit ChangeLog(sqlite3* db);
    ~ChangeLog();
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;

    // Records the direct changes of the statement that runs next.
    void startRecording();
    QList<Change> stopRecording();

    // Replays a transaction's changes into the running SQLite transaction.
    // Throws OraError.
    void replay(const QList<Change>& changes);

    // The row and unique-key locks a statement's changes need.
    QList<QString> lockKeys(const QList<Change>& changes);

    // What a transaction's changes leave of one table, to be read laid over
    // its committed rows: the committed rows (rowids) they changed or
    // deleted, and the rows they leave (inserted or changed; values in column
    // order). Written into `overlay`, a temporary table whose first column
    // holds the hidden rowids and whose other columns are the table's (a row
    // of the table has NULL there). Throws OraError.
    void layOver(const QString& overlay, const QString& schema, const QString& table, const QList<Change>& changes,
                 int columnCount);
    // Before such a table is dropped: its statements go.
    void forgetOverlay(const QString& overlay);

    // The transaction ended: inserted rows are forgotten.
    void reset();

    // Column names of a table, in order.
    QStringList columns(const QString& schema, const QString& table);

private:
    static void hook(void* self, sqlite3* db, int op, const char* schema, const char* table, qint64 oldRowid,
                     qint64 newRowid);
    void record(int op, const QString& schema, const QString& table, qint64 oldRowid, qint64 newRowid);
    RowRef refOf(const QString& schema, const QString& table, qint64 rowid) const;
    struct UniqueIndex
    {
        QString name;
        QList<int> columns;  // empty: the rowid (an INTEGER PRIMARY KEY)
    };
    const QList<UniqueIndex>& uniqueIndexes(const QString& schema, const QString& table);
    QList<QList<QVariant>> pragma(const QString& text);

    sqlite3* m_db;
    bool m_recording = false;
    QList<Change> m_statement;
    qint64 m_nextInserted = 0;
    QHash<QString, qint64> m_insertedRowid;  // "schema.table#id" -> rowid in the current run
    QHash<QString, qint64> m_insertedId;     // "schema.table@rowid" -> id
    QHash<QString, QStringList> m_columns;
    QHash<QString, QList<UniqueIndex>> m_unique;
    struct OverlayStatements
    {
        sqlite3_stmt* clear = nullptr;
        sqlite3_stmt* hide = nullptr;
        sqlite3_stmt* put = nullptr;
        int columns = -1;
    };
    QHash<QString, OverlayStatements> m_overlays;
};

} // namespace headoffice
