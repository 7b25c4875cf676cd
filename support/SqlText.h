#pragma once

#include <QString>

// Whether SqlQuote drops c. Control characters (NUL, escape, delete, the C1
// range) are no part of any text the console sends: typed into a field they are
// slips, and a NUL ends the statement early for a server or driver that reads C
// strings, so what ran would not be the statement built. Tab and line breaks
// stay: inside a literal they are text, and a value copied from head office may
// hold them.
inline bool SqlDropsCharacter(QChar c)
{
    return c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\n')
        && c != QLatin1Char('\r');
}

// Whether SqlQuote keeps every character of value; where a changed value would
// be wrong (a login), the caller refuses such a value instead of sending it.
inline bool SqlKeepsEveryCharacter(const QString& value)
{
    for (const QChar c : value) {
        if (SqlDropsCharacter(c)) {
            return false;
        }
    }
    return true;
}

// The one way a value enters an SQL text: a string literal in single quotes with
// every inner quote doubled, and without the control characters above. Numbers
// that the console itself produces are written as bare digits with SqlNumber.
inline QString SqlQuote(const QString& value)
{
    QString v;
    v.reserve(value.size() + 2);
    v += QLatin1Char('\'');
    for (const QChar c : value) {
        if (c == QLatin1Char('\'')) {
            v += QLatin1Char('\'');
        } else if (SqlDropsCharacter(c)) {
            continue;
        }
        v += c;
    }
    v += QLatin1Char('\'');
    return v;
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
