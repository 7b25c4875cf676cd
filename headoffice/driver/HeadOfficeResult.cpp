#include "headoffice/driver/HeadOfficeResult.h"

#include "headoffice/driver/HeadOfficeDriver.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>

namespace headoffice {

using protocol::Message;
using protocol::Type;

namespace {

// The type of each column: that of its first value that is not NULL, text for
// a column of NULLs only. One pass over the rows, ended once every column has one.
QList<QMetaType> columnTypes(const QList<QVariantList>& rows, qsizetype columns)
{
    QList<QMetaType> types(columns);
    qsizetype open = columns;
    for (const QVariantList& row : rows) {
        for (qsizetype c = 0; c < columns && c < row.size(); ++c) {
            if (!types[c].isValid() && !row[c].isNull()) {
                types[c] = row[c].metaType();
                --open;
            }
        }
        if (open == 0) {
            break;
        }
    }
    for (QMetaType& t : types) {
        if (!t.isValid()) {
            t = QMetaType::fromType<QString>();
        }
    }
    return types;
}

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
    return const_cast<HeadOfficeDriver*>(static_cast<const HeadOfficeDriver*>(driver()));
}

void HeadOfficeResult::clearRows()
{
    m_record.clear();
    m_types.clear();
    m_rows.clear();
    m_rowsAffected = -1;
    setAt(QSql::BeforeFirstRow);
    setActive(false);
}

QVariant HeadOfficeResult::data(int field)
{
    if (at() < 0 || at() >= m_rows.size() || field < 0 || field >= m_types.size()) {
        return {};
    }
    const QVariant& v = m_rows.at(at()).at(field);
    return v.isNull() ? QVariant(m_types.at(field)) : v;
}

bool HeadOfficeResult::isNull(int field)
{
    if (at() < 0 || at() >= m_rows.size() || field < 0 || field >= m_types.size()) {
        return true;
    }
    return m_rows.at(at()).at(field).isNull();
}

bool HeadOfficeResult::reset(const QString& query)
{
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
    const QString sql = executedQuery().isEmpty() ? lastQuery() : executedQuery();
    return run(sql, true);
}

bool HeadOfficeResult::run(const QString& sql, bool withBinds)
{
    clearRows();
    HeadOfficeDriver* d = ownDriver();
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
            const QVariant value = bindValueType(i) == QSql::Out ? QVariant() : boundValue(i);
            bool seen = false;
            for (protocol::WireBind& b : request.execute.binds) {
                if (b.name.compare(name, Qt::CaseInsensitive) == 0) {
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
    const std::optional<Message> reply = d->call(request, &error);
    if (!reply) {
        setLastError(error);
        return false;
    }
    if (reply->type == Type::Error) {
        setLastError(HeadOfficeDriver::toSqlError(reply->error, QSqlError::StatementError,
                                                  QStringLiteral("Unable to execute statement")));
        return false;
    }
    if (reply->type != Type::Result) {
        setLastError(HeadOfficeDriver::toSqlError({3137, QStringLiteral("unexpected answer to a statement")},
                                                  QSqlError::StatementError, QStringLiteral("Unable to execute statement")));
        return false;
    }

    const protocol::Result& r = reply->result;
    m_rows = r.rows;
    m_types = columnTypes(m_rows, r.columns.size());
    for (int c = 0; c < r.columns.size(); ++c) {
        m_record.append(QSqlField(r.columns.at(c), m_types.at(c)));
    }
    m_rowsAffected = r.rowsAffected;
    for (const protocol::WireBind& out : r.outBinds) {
        for (int i = 0; i < boundValueCount(); ++i) {
            if ((bindValueType(i) & QSql::Out) && bareName(boundValueName(i)).compare(out.name, Qt::CaseInsensitive) == 0) {
                bindValue(i, out.value, bindValueType(i));
            }
        }
    }
    setLastError(QSqlError());
    setSelect(!r.columns.isEmpty());
    setActive(true);
    return true;
}

bool HeadOfficeResult::fetch(int index)
{
    if (!isActive() || index < 0 || index >= m_rows.size()) {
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
    return fetch(int(m_rows.size()) - 1);
}

int HeadOfficeResult::size()
{
    return isActive() && isSelect() ? int(m_rows.size()) : -1;
}

int HeadOfficeResult::numRowsAffected()
{
    if (m_rowsAffected >= 0) {
        return int(qMin<qint64>(m_rowsAffected, INT_MAX));
    }
    return isActive() && isSelect() ? int(m_rows.size()) : -1;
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
