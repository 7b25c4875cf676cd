#include "headoffice/driver/HeadOfficeResult.h"

#include "headoffice/driver/HeadOfficeDriver.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QVarLengthArray>

namespace headoffice {

using protocol::Message;
using protocol::Type;

namespace {

// A column's type: that of its first value that is not NULL, text for a
// column of NULLs only.
QMetaType columnType(wire::ValueTag tag)
{
    switch (tag) {
    case wire::TagInt:
        return QMetaType::fromType<qlonglong>();
    case wire::TagDouble:
        return QMetaType::fromType<double>();
    case wire::TagDateTime:
        return QMetaType::fromType<QDateTime>();
    default:
        return QMetaType::fromType<QString>();
    }
}

void handValue(protocol::ValueCursor v, QMetaType type, TRowSink& sink)
{
    switch (v.tag()) {
    case wire::TagInt:
        sink.intValue(v.integer());
        break;
    case wire::TagDouble:
        sink.doubleValue(v.real());
        break;
    case wire::TagString: {
        const QByteArrayView text = v.utf8();
        sink.textValue(text.data(), text.size());
        break;
    }
    case wire::TagDateTime:
        sink.dateTimeValue(v.julianDay(), v.msecsOfDay());
        break;
    default:
        sink.nullValue(type);
        break;
    }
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
    m_indexedRow = -1;
    setAt(QSql::BeforeFirstRow);
    setActive(false);
}

const char* HeadOfficeResult::valueAt(int field)
{
    const int row = at();
    if (row < 0 || row >= m_rows.rowCount() || field < 0 || field >= m_types.size()) {
        return nullptr;
    }
    if (row != m_indexedRow) {
        // A row is walked once, whichever of its fields are read and in what order.
        m_fieldAt.resize(m_types.size());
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
    const char* at = valueAt(field);
    if (!at) {
        return {};
    }
    const protocol::ValueCursor v(at);
    return v.isNull() ? QVariant(m_types.at(field)) : v.toVariant();
}

bool HeadOfficeResult::isNull(int field)
{
    const char* at = valueAt(field);
    return !at || protocol::ValueCursor(at).isNull();
}

QVariant HeadOfficeResult::handle() const
{
    return isActive() && isSelect() ? QVariant::fromValue(static_cast<const TPackedRows*>(this)) : QVariant();
}

void HeadOfficeResult::readRows(const QList<int>& columns, TRowSink& sink) const
{
    const qsizetype width = m_types.size();
    QVarLengthArray<const char*, 64> at(width);
    for (qsizetype r = 0; r < m_rows.rowCount(); ++r) {
        protocol::ValueCursor v = m_rows.row(r);
        for (qsizetype c = 0; c < width; ++c) {
            at[c] = v.position();
            v.next();
        }
        sink.startRow();
        for (const int c : columns) {
            if (c < 0 || c >= width) {
                sink.nullValue(QMetaType());
            } else {
                handValue(protocol::ValueCursor(at[c]), m_types[c], sink);
            }
        }
    }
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
    if (reply->type != Type::Result) {
        setLastError(HeadOfficeDriver::toSqlError({3137, QStringLiteral("unexpected answer to a statement")},
                                                  QSqlError::StatementError, QStringLiteral("Unable to execute statement")));
        return false;
    }

    const QStringList& columns = m_rows.columns();
    for (int c = 0; c < columns.size(); ++c) {
        m_types.append(columnType(m_rows.columnTags().at(c)));
        m_record.append(QSqlField(columns.at(c), m_types.at(c)));
    }
    for (const protocol::WireBind& out : m_rows.outBinds()) {
        for (int i = 0; i < boundValueCount(); ++i) {
            if ((bindValueType(i) & QSql::Out) && bareName(boundValueName(i)).compare(out.name, Qt::CaseInsensitive) == 0) {
                bindValue(i, out.value, bindValueType(i));
            }
        }
    }
    setLastError(QSqlError());
    setSelect(!columns.isEmpty());
    setActive(true);
    return true;
}

bool HeadOfficeResult::fetch(int index)
{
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
    return fetch(int(m_rows.rowCount()) - 1);
}

int HeadOfficeResult::size()
{
    return isActive() && isSelect() ? int(m_rows.rowCount()) : -1;
}

int HeadOfficeResult::numRowsAffected()
{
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
