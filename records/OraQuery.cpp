/*
 * Runs a statement on the head-office session and keeps the whole result, either in the driver's
 * packed form or copied into a row store, behind a current-row cursor. openAt builds all new state
 * in locals and assigns it only once fetching has succeeded, so a throw leaves the query closed.
 * Close, Refresh and setRecNo then work on that opened state, emitting their signals before
 * calling the hooks.
 */
#include "records/OraQuery.h"

#include "support/OraSession.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

int TOraQuery::rowCount() const
{
    return m_packed ? m_packed->rowCount() : m_rows.rowCount();
}

TOraQuery::TOraQuery(const QString& name, QObject* parent)
    : QObject(parent)
{
    setObjectName(name);
}

void TOraQuery::Open()
{
    openAt(0);
}

// Does nothing while the query is already open, so Refresh must Close first; row is the wished
// cursor position, clamped to the rows that came back.
void TOraQuery::openAt(int row)
{
    if (m_active) {
        return;
    }
    if (!m_session) {
        throw EOraError(QStringLiteral("%1: no head-office session").arg(objectName()));
    }
    QSqlQuery q(m_session->database());
    q.setForwardOnly(true);
    if (!m_session->exec(q, m_sql)) {
        throw EOraError(SqlErrorText(q.lastError()), m_session->isFatal(q.lastError()));
    }

    // Name every result column; the n-th repeat of a name is NAME_n.
    const QSqlRecord rec = q.record();
    // Example: result columns ID, NAME, ID, ID are named ID, NAME, ID_1, ID_2.
    QStringList resultNames;
    QHash<QString, int> seen;
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i).toUpper();
        const int n = seen.value(name, 0);
        seen.insert(name, n + 1);
        resultNames << (n == 0 ? name : QStringLiteral("%1_%2").arg(name).arg(n));
    }
    // map[k] is the result column behind exposed field k; with a persistent list, names missing
    // from the result are dropped, so field indexes follow the list with the gaps closed.
    QVector<int> map;
    QStringList fields;
    if (m_persistent.isEmpty()) {
        fields = resultNames;
        for (int i = 0; i < resultNames.size(); ++i) {
            map << i;
        }
    } else {
        for (const QString& want : m_persistent) {
            const int i = resultNames.indexOf(want.toUpper());
            if (i >= 0) {
                fields << want;
                map << i;
            }
        }
    }

    // Rows the driver offers packed are kept as they came, each value decoded
    // when it is read; any other driver's are read once into the row store.
    TRowStore rows;
    TPackedRowsPtr packed = PackedRowsOf(q);
    if (!packed) {
        while (q.next()) {
            rows.startRow();
            for (int i : map) {
                rows.add(q.value(i));
            }
        }
        rows.squeeze();
    }
    // Checked after fetching as well, since fetching rows can fail after the statement itself
    // succeeded; the query still stays closed.
    if (q.lastError().isValid()) {
        m_session->reportError(q.lastError());
        throw EOraError(SqlErrorText(q.lastError()), m_session->isFatal(q.lastError()));
    }

    m_fields = fields;
    m_rows = std::move(rows);
    m_packed = std::move(packed);
    m_packedColumns = std::move(map);
    m_active = true;
    // Example: a wished row 7 with 5 rows back becomes row 4; a Refresh of an empty query passes
    // -1 and gets row 0.
    m_current = rowCount() == 0 ? -1 : qBound(0, row, rowCount() - 1);
    emit opened();
    if (DataChange) {
        DataChange();
    }
    if (AfterOpen) {
        AfterOpen();
    }
}

void TOraQuery::Close()
{
    if (!m_active) {
        return;
    }
    m_active = false;
    m_rows.clear();
    m_packed.reset();
    m_packedColumns.clear();
    m_current = -1;
    emit closed();
    if (AfterClose) {
        AfterClose();
    }
}

void TOraQuery::Refresh()
{
    // Close resets m_current to -1, so the row number is saved first.
    const int keep = m_current;
    Close();
    openAt(keep);
}

void TOraQuery::setRecNo(int row)
{
    if (!m_active || row < 0 || row >= rowCount() || row == m_current) {
        return;
    }
    m_current = row;
    emit currentChanged(row);
    if (DataChange) {
        DataChange();
    }
}

int TOraQuery::fieldIndex(const QString& name) const
{
    return m_fields.indexOf(name.toUpper());
}

QVariant TOraQuery::value(int row, int field) const
{
    if (field < 0 || field >= m_fields.size()) {
        return {};
    }
    if (m_packed) {
        return m_packed->value(row, m_packedColumns.at(field));
    }
    return m_rows.value(row, field);
}

QVariant TOraQuery::FieldByName(const QString& name) const
{
    return value(m_current, fieldIndex(name));
}

QString TOraQuery::FieldText(const QString& name) const
{
    return OraValueText(FieldByName(name));
}

int TOraQuery::FieldInt(const QString& name) const
{
    const QVariant v = FieldByName(name);
    if (v.isNull()) {
        return 0;
    }
    bool ok = false;
    // Goes through text so numeric, string and decimal values read alike; "12.5" rounds to 13, and
    // text that does not parse reads as 0.
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? int(qRound64(d)) : 0;
}

QString OraValueText(const QVariant& value)
{
    if (value.isNull() || !value.isValid()) {
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double: {
        const double d = value.toDouble();
        // 3.0 shows as "3"; from 1e15 up the integer path is skipped and 15 significant digits are
        // used, so 1e15 shows as "1e+15".
        if (std::floor(d) == d && std::fabs(d) < 1e15) {
            return QString::number(qint64(d));
        }
        return QString::number(d, 'g', 15);
    }
    default:
        return value.toString();
    }
}
