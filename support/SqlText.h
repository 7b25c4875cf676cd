#pragma once

#include <QString>

// The one way a value enters an SQL text: a string literal in single quotes with
// every inner quote doubled. Numbers that the console itself produces are
// written as bare digits with SqlNumber.
inline QString SqlQuote(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

inline QString SqlNumber(qint64 value)
{
    return QString::number(value);
}

// Upper-cases the letters a to z only, as the database's UPPER does for the
// texts the console compares; other characters (Korean among them) stay.
inline QString SqlUpperAscii(const QString& value)
{
    QString v = value;
    for (QChar& c : v) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return v;
}
