#pragma once

#include "headoffice/engine/Engine.h"

#include <QDateTime>
#include <QStringList>

// Dates come back as their wall-clock fields in a UTC QDateTime (Oracle's
// DATE has no zone): the local clock now, in that form.
inline QDateTime localWallClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

// Rows of a result as "a|b|c" texts; NULL reads "<null>", dates "YYYY-MM-DD HH:MI:SS".
inline QStringList rowTexts(const headoffice::ExecResult& r)
{
    QStringList out;
    for (const QVariantList& row : r.rows) {
        QStringList cells;
        for (const QVariant& v : row) {
            if (v.isNull())
                cells << QStringLiteral("<null>");
            else if (v.typeId() == QMetaType::QDateTime)
                cells << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else
                cells << v.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The values of one column, by name.
inline QStringList columnTexts(const headoffice::ExecResult& r, const QString& column)
{
    const int i = int(r.columns.indexOf(column));
    QStringList out;
    for (const QVariantList& row : r.rows)
        out << (i < 0 || row.at(i).isNull() ? QStringLiteral("<null>") : row.at(i).toString());
    return out;
}

inline int oraCode(headoffice::Session& s, const QString& sql, const QList<headoffice::Bind>& binds = {})
{
    try {
        s.execute(sql, binds);
    } catch (const headoffice::OraError& e) {
        return e.code;
    }
    return 0;
}
