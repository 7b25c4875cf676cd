#include "headoffice/engine/OraDate.h"

#include <ctime>

namespace headoffice {

namespace {

void putDigits(char16_t* out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

} // namespace

QDateTime wallClockNow()
{
    // localtime_r() reads the zone once (and again after tzset()), where
    // Qt's local time checks the zone file on every call, under a lock.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) {
        const QDateTime qt = QDateTime::currentDateTime();
        const QTime t = qt.time();
        return wallClock(qt.date(), QTime(t.hour(), t.minute(), t.second()));
    }
    return wallClock(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                     QTime(local.tm_hour, local.tm_min, qMin(local.tm_sec, 59)));
}

QString dateText(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (!d.isValid() || d.year() < 0 || d.year() > 9999)
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString s(19, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(s.data());
    putDigits(p, d.year(), 4);
    p[4] = u'-';
    putDigits(p + 5, d.month(), 2);
    p[7] = u'-';
    putDigits(p + 8, d.day(), 2);
    p[10] = u' ';
    putDigits(p + 11, t.hour(), 2);
    p[13] = u':';
    putDigits(p + 14, t.minute(), 2);
    p[16] = u':';
    putDigits(p + 17, t.second(), 2);
    return s;
}

QDateTime parseDateText(const QString& s)
{
    // Every position of a stored date is an ASCII digit or separator, so a
    // text with anything else is not one.
    char text[19];
    if (s.size() > qsizetype(sizeof text))
        return {};
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c > 0x7F)
            return {};
        text[i] = char(c);
    }
    qint64 julianDay = 0;
    int msecs = 0;
    if (!parseDateFields(text, s.size(), &julianDay, &msecs))
        return {};
    return wallClock(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecs));
}

bool parseDateFields(const char* text, qsizetype size, qint64* julianDay, int* msecsOfDay)
{
    // Every DATE value of every fetched row comes here: read by hand, the
    // day number reckoned directly (years 1 to 9999, as stored, have no
    // calendar gap), without building a QDate and a QTime first.
    if (size != 19 && size != 10)
        return false;
    bool digits = true;
    auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const unsigned c = static_cast<unsigned char>(text[i]);
            if (c < '0' || c > '9')
                digits = false;
            v = v * 10 + int(c - '0');
        }
        return v;
    };
    if (text[4] != '-' || text[7] != '-')
        return false;
    const int year = num(0, 4);
    const int month = num(5, 2);
    const int day = num(8, 2);
    if (!digits || year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return false;
    int msecs = 0;
    if (size == 19) {
        if (text[10] != ' ' || text[13] != ':' || text[16] != ':')
            return false;
        const int h = num(11, 2);
        const int m = num(14, 2);
        const int sec = num(17, 2);
        if (!digits || h > 23 || m > 59 || sec > 59)
            return false;
        msecs = ((h * 60 + m) * 60 + sec) * 1000;
    }
    const int a = (14 - month) / 12;
    const qint64 y = qint64(year) + 4800 - a;
    const int mm = month + 12 * a - 3;
    *julianDay = day + (153 * mm + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    *msecsOfDay = msecs;
    return true;
}

} // namespace headoffice
