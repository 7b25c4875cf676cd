#pragma once

// Oracle's DATE has no time zone: it is the calendar and clock fields as
// written. The engine holds such a value as a QDateTime in UTC whose date()
// and time() are those fields. A local-time QDateTime would call the C
// library's mktime() for every value built (which reads the zone file each
// time, under a lock the whole process shares) and would shift or refuse the
// fields of an hour a daylight-saving change skips.

#include <QDateTime>
#include <QString>

namespace headoffice {

inline QDateTime wallClock(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

// The local wall clock now, to the second (SYSDATE).
QDateTime wallClockNow();

// "YYYY-MM-DD HH:MM:SS", the form DATE values are stored in.
QString dateText(const QDateTime& dt);

// Parses a stored date ("YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD"); invalid when not a date.
QDateTime parseDateText(const QString& s);

// The same for UTF-8 text as SQLite holds it, without building anything:
// false when the text is not a stored date.
bool parseDateFields(const char* text, qsizetype size, qint64* julianDay, int* msecsOfDay);

} // namespace headoffice
