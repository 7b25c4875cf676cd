/*
 * Runs a statement through the owning driver's call() and keeps the whole answer packed in m_rows,
 * so fetch() only moves the row position and size() is the exact row count. run() serves both
 * reset() (no binds) and exec() (with binds). It clears the previous rows, merges bound values by
 * name and sends one Execute request. It then builds the record from the column names and types
 * and writes out-bind values back into the bound slots. data() and isNull() go through valueAt(),
 * which finds where each field of the current row starts and caches that in m_fieldAt until the
 * row changes.
 */
#include "headoffice/driver/HeadOfficeResult.h"

#include "headoffice/driver/HeadOfficeDriver.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>

#include <memory>

namespace headoffice {

using protocol::Message;
using protocol::Type;

namespace {

// The rows of an answer kept by a reader after the statement is gone: they
// share the answer's bytes with the result they came from.
class KeptRows final : public TPackedRows
{
public:
    explicit KeptRows(const protocol::PackedResult& rows) : m_rows(rows) {}
    int rowCount() const override { return int(m_rows.rowCount()); }
    QVariant value(int row, int column) const override { return m_rows.value(row, column); }

private:
    const protocol::PackedResult m_rows;
};

// Strips one leading colon so that a placeholder bound as ':ID' and a name 'ID' coming back from
// the server compare equal; any other name passes through unchanged.
QString bareName(QString name)
{
    if (name.startsWith(QLatin1Char(':'))) {
        name.remove(0, 1);
    }
    return name;
}

} // namespace

HeadOfficeResult::HeadOfficeResult(const HeadOfficeDriver* driver)
    : QSqlResult(driver)
{
}

HeadOfficeDriver* HeadOfficeResult::ownDriver() const
{
    // The result is built with a const driver; the cast gives back the non-const pointer that
    // call() needs, and run() checks it for null before use.
    return const_cast<HeadOfficeDriver*>(static_cast<const HeadOfficeDriver*>(driver()));
}

// Brings the result back to an inactive, before-first state; m_indexedRow of -1 forces the next
// valueAt() to walk its row again, because the cached positions pointed into the answer just
// dropped.
void HeadOfficeResult::clearRows()
{
    m_record.clear();
    m_rows.clear();
    m_indexedRow = -1;
    setAt(QSql::BeforeFirstRow);
    setActive(false);
}

// Gives null before the first row, past the last, or for a field outside the columns (e.g. field 3
// of a two-column answer). On the first read of a row, the cursor records where each value starts
// and steps past it. With three columns, m_fieldAt then holds three pointers, and later reads of
// that row are lookups.
const char* HeadOfficeResult::valueAt(int field)
{
    const int row = at();
    if (row < 0 || row >= m_rows.rowCount() || field < 0 || field >= m_rows.columns().size()) {
        return nullptr;
    }
    if (row != m_indexedRow) {
        // A row is walked once, whichever of its fields are read and in what order.
        m_fieldAt.resize(m_rows.columns().size());
        protocol::ValueCursor v = m_rows.row(row);
        for (const char*& at : m_fieldAt) {
            at = v.position();
            v.next();
        }
        m_indexedRow = row;
    }
    return m_fieldAt.at(field);
}

QVariant HeadOfficeResult::data(int field)
{
    // An out-of-range field gives an invalid QVariant; otherwise the value is decoded from its
    // packed bytes only now, at read time.
    const char* at = valueAt(field);
    if (!at) {
        return {};
    }
    return m_rows.value(protocol::ValueCursor(at), field);
}

bool HeadOfficeResult::isNull(int field)
{
    const char* at = valueAt(field);
    // A field with no value at all (out of range) reports null, the same as a stored null.
    return !at || protocol::ValueCursor(at).isNull();
}

QVariant HeadOfficeResult::handle() const
{
    // Only an active SELECT offers its rows; a DML result or a failed exec gives an invalid
    // QVariant.
    if (!isActive() || !isSelect()) {
        return {};
    }
    return QVariant::fromValue(TPackedRowsPtr(std::make_shared<const KeptRows>(m_rows)));
}

bool HeadOfficeResult::reset(const QString& query)
{
    // reset() sends the text as it is, ignoring any bound values.
    return run(query, false);
}

bool HeadOfficeResult::prepare(const QString& query)
{
    clearRows();
    setQuery(query);
    return true;
}

bool HeadOfficeResult::exec()
{
    // Uses executedQuery() when Qt has filled it, otherwise the text given to prepare().
    const QString sql = executedQuery().isEmpty() ? lastQuery() : executedQuery();
    return run(sql, true);
}

bool HeadOfficeResult::run(const QString& sql, bool withBinds)
{
    clearRows();
    HeadOfficeDriver* d = ownDriver();
    // A missing or closed driver gives ORA-03114 as a connection error without touching the link.
    if (!d || !d->isOpen()) {
        setLastError(HeadOfficeDriver::toSqlError({3114, QStringLiteral("not connected to ORACLE")},
                                                  QSqlError::ConnectionError, QStringLiteral("Unable to execute")));
        return false;
    }

    Message request;
    request.type = Type::Execute;
    request.execute.sql = sql;
    if (withBinds) {
        // A name that appears twice in the statement is one bind.
        for (int i = 0; i < boundValueCount(); ++i) {
            const QString name = bareName(boundValueName(i));
            const bool out = bindValueType(i) & QSql::Out;
            // A pure Out bind sends a null value; an InOut bind keeps its value and is flagged
            // out.
            const QVariant value = bindValueType(i) == QSql::Out ? QVariant() : boundValue(i);
            bool seen = false;
            for (protocol::WireBind& b : request.execute.binds) {
                if (b.name.compare(name, Qt::CaseInsensitive) == 0) {
                    // A duplicate keeps the first occurrence's value and can only add the out
                    // flag: :A as In, then :A as Out gives one bind A with the first value and out
                    // set.
                    b.out = b.out || out;
                    seen = true;
                }
            }
            if (!seen) {
                request.execute.binds.append(protocol::WireBind{name, value, out});
            }
        }
    }

    QSqlError error;
    // m_rows is passed so that a Result reply stays packed there; the returned message then
    // carries its type only, which is why columns are read from m_rows below.
    const std::optional<Message> reply = d->call(request, &error, &m_rows);
    if (!reply) {
        setLastError(error);
        return false;
    }
    if (reply->type == Type::Error) {
        setLastError(HeadOfficeDriver::toSqlError(reply->error, QSqlError::StatementError,
                                                  QStringLiteral("Unable to execute statement")));
        return false;
    }
    // Any reply other than Error or Result is reported as ORA-03137.
    if (reply->type != Type::Result) {
        setLastError(HeadOfficeDriver::toSqlError({3137, QStringLiteral("unexpected answer to a statement")},
                                                  QSqlError::StatementError, QStringLiteral("Unable to execute statement")));
        return false;
    }

    const QStringList& columns = m_rows.columns();
    for (int c = 0; c < columns.size(); ++c) {
        m_record.append(QSqlField(columns.at(c), m_rows.columnTypes().at(c)));
    }
    // Each out bind in the answer is written to every Out-flagged slot whose bare name matches
    // case-insensitively, so a name bound twice gets the value in both slots.
    for (const protocol::WireBind& out : m_rows.outBinds()) {
        for (int i = 0; i < boundValueCount(); ++i) {
            if ((bindValueType(i) & QSql::Out) && bareName(boundValueName(i)).compare(out.name, Qt::CaseInsensitive) == 0) {
                bindValue(i, out.value, bindValueType(i));
            }
        }
    }
    setLastError(QSqlError());
    // A statement with no columns counts as non-select, so size() gives -1 and handle() gives
    // nothing.
    setSelect(!columns.isEmpty());
    setActive(true);
    return true;
}

bool HeadOfficeResult::fetch(int index)
{
    // An inactive result or an index outside 0..rowCount-1 fails and leaves the position
    // unchanged.
    if (!isActive() || index < 0 || index >= m_rows.rowCount()) {
        return false;
    }
    setAt(index);
    return true;
}

bool HeadOfficeResult::fetchFirst()
{
    return fetch(0);
}

bool HeadOfficeResult::fetchLast()
{
    // On an empty answer this asks for row -1, which fetch() refuses.
    return fetch(int(m_rows.rowCount()) - 1);
}

int HeadOfficeResult::size()
{
    return isActive() && isSelect() ? int(m_rows.rowCount()) : -1;
}

int HeadOfficeResult::numRowsAffected()
{
    // A non-negative affected count from the server comes first, clamped to INT_MAX; otherwise a
    // SELECT reports its row count and anything else -1.
    if (m_rows.rowsAffected() >= 0) {
        return int(qMin<qint64>(m_rows.rowsAffected(), INT_MAX));
    }
    return isActive() && isSelect() ? int(m_rows.rowCount()) : -1;
}

QSqlRecord HeadOfficeResult::record() const
{
    return m_record;
}

void HeadOfficeResult::detachFromResultSet()
{
    // Rows stay with the result until the next exec; nothing is held on the server.
}

} // namespace headoffice
