#pragma once

#include "records/RowStore.h"
#include "support/PackedRows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <stdexcept>

class TOraSession;

// A head-office error that ends the handler which caused it. Handlers catch it at
// their edge and show its text to the installer, unless it is the loss of the
// connection: the main window words that itself when the session closes.
class EOraError : public std::runtime_error
{
public:
    explicit EOraError(const QString& text, bool connectionLost = false)
        : std::runtime_error(text.toStdString())
        , m_text(text)
        , m_connectionLost(connectionLost)
    {
    }
    QString text() const { return m_text; }
    bool connectionLost() const { return m_connectionLost; }

private:
    QString m_text;
    bool m_connectionLost;
};

// Whether the error is the loss of the head-office connection, which a handler's
// edge does not show (the main window has said it, in its own words).
inline bool IsConnectionLost(const std::exception& e)
{
    const auto* ora = dynamic_cast<const EOraError*>(&e);
    return ora && ora->connectionLost();
}

// The text an error shows the installer: head office's own text for a database
// error, the message of any other failure.
inline QString ErrorText(const std::exception& e)
{
    if (const auto* ora = dynamic_cast<const EOraError*>(&e)) {
        return ora->text();
    }
    return QString::fromUtf8(e.what());
}

// A query on the head-office session that fetches every row when it opens, so
// its record count is exact, and keeps a current row like a data set's cursor.
//
// With a persistent column list set, only those columns are exposed, matched by
// name in the result's order; a name that appears twice in the result is exposed
// the second time as NAME_1 (so a join of two tables with CREATE_DATE gives
// CREATE_DATE and CREATE_DATE_1). Without a list every result column is exposed.
//
// The hooks run synchronously, in this order on open: DataChange, AfterOpen; on
// close: AfterClose; on a move of the current row: DataChange. An exception
// thrown by a hook leaves Open() or setRecNo() to their caller.
class TOraQuery : public QObject
{
    Q_OBJECT

public:
    TOraQuery(const QString& name, QObject* parent = nullptr);

    void setSession(TOraSession* session) { m_session = session; }
    TOraSession* session() const { return m_session; }
    void setSQL(const QString& sql) { m_sql = sql; }
    QString SQL() const { return m_sql; }
    void setFieldNames(const QStringList& names) { m_persistent = names; }

    // Runs the statement through the session and fetches every row. Throws
    // EOraError (the query stays closed) when the session is missing or the
    // statement fails.
    void Open();
    void Close();
    // Runs the statement again unchanged and stays on the same row number
    // (the last row when fewer came back). Throws EOraError like Open().
    void Refresh();

    bool Active() const { return m_active; }
    int RecordCount() const { return m_active ? rowCount() : -1; }
    bool IsEmpty() const { return RecordCount() <= 0; }

    // Current row, 0-based; -1 when closed or empty.
    int RecNo() const { return m_current; }
    void setRecNo(int row);

    const QStringList& fieldNames() const { return m_fields; }
    int fieldIndex(const QString& name) const;
    QVariant value(int row, int field) const;
    // The current row's value; null when closed, empty or unknown.
    QVariant FieldByName(const QString& name) const;
    // Read as text; null reads as empty text.
    QString FieldText(const QString& name) const;
    // Read as an integer; null or empty reads as 0.
    int FieldInt(const QString& name) const;

    std::function<void()> DataChange;
    std::function<void()> AfterOpen;
    std::function<void()> AfterClose;

signals:
    // For models over the rows; emitted before the hooks.
    void opened();
    void closed();
    void currentChanged(int row);

private:
    void openAt(int row);
    int rowCount() const;

    TOraSession* m_session = nullptr;
    QString m_sql;
    QStringList m_persistent;
    QStringList m_fields;
    // The rows: kept packed as the driver offered them (m_packedColumns: each
    // field's column in them), or read into the row store.
    TRowStore m_rows;
    TPackedRowsPtr m_packed;
    QVector<int> m_packedColumns;
    bool m_active = false;
    int m_current = -1;
};

// Text of a head-office value as the console shows it: dates with their time,
// whole numbers without a fraction, null as empty text.
QString OraValueText(const QVariant& value);
