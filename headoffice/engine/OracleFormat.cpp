/*
 * Formats and reads dates and numbers by Oracle-style format models. A DateFormat turns a date
 * model into a list of items, each either literal text or an element index with its case as
 * written and a fill flag, and apply() then walks that list for one date and time. formatDate()
 * builds the list anew on every call. formatNumber() renders a Number by a model of 9, 0, comma
 * and point, with optional FM and $ prefixes. parseDate() reads text by a date model, or with none
 * by the stored form and a fixed list of layouts.
 */
#include "headoffice/engine/OracleFormat.h"

#include "headoffice/engine/Engine.h"
#include "headoffice/engine/OraDate.h"
#include "headoffice/engine/SqlTokens.h"

#include <QRegularExpression>

#include <cmath>
#include <iterator>

namespace headoffice::ora {

namespace {

// Indexed by month - 1; MON shows and reads the first three letters.
const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                               "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Monday first, matching QDate::dayOfWeek(), which gives 1 for Monday through 7 for Sunday.
const char* const kDays[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

// The lookups stop at the nullptr; an element's position here is also its value in the enum below,
// so both lists must keep the same order.
const char* const kDateElements[] = {"HH24", "HH12", "YYYY", "RRRR", "MONTH", "A.M.", "P.M.", "YYY", "MON", "DDD",
                                     "DAY", "YY", "RR", "MM", "DD", "DY", "HH", "MI", "SS", "AM", "PM", "FM",
                                     "Y", "D", "Q", nullptr};
// Longer elements first, so that the first match is the longest.
enum DateElement { HH24, HH12, YYYY, RRRR, MONTH, AMDOTS, PMDOTS, YYY, MON, DDD, DAY, YY, RR, MM, DD, DY, HH, MI, SS,
                   AM, PM, FM, Y, D, Q };

// Thrown for an unclosed quote, for an unknown letter or digit in a model, and for elements that
// parseDate() cannot read.
OraError badFormat() { return OraError{1821, QStringLiteral("date format not recognized")}; }

// The element of the format at position i, or an empty string.
QString elementAt(const QString& fmt, int i)
{
    // Five characters cover the longest element (MONTH); upper-casing makes the match blind to
    // case, and the element returned is the upper-case spelling, not the one written.
    const QString up = sql::asciiUpper(fmt.mid(i, 5));
    for (int k = 0; kDateElements[k]; ++k) {
        const QLatin1String e(kDateElements[k]);
        if (up.startsWith(e))
            return e;
    }
    return {};
}

// The same as an index of kDateElements (and of the enum beside it), or -1.
int elementIndexAt(const QString& fmt, int i)
{
    const QString up = sql::asciiUpper(fmt.mid(i, 5));
    for (int k = 0; kDateElements[k]; ++k)
        if (up.startsWith(QLatin1String(kDateElements[k])))
            return k;
    return -1;
}

// Names follow the case the element is written in: MON, Mon or mon.
QString cased(const QString& name, const QString& written)
{
    // The first two letters decide: "Mon" gives "Jan", "mon" gives "jan", and anything else, such
    // as "MON", keeps the upper-case name.
    if (written.size() >= 2 && written.at(0).isUpper() && written.at(1).isLower())
        return name.left(1) + name.mid(1).toLower();
    if (written.at(0).isLower())
        return name.toLower();
    return name;
}

// rightJustified() never cuts, so a value wider than `width` is shown whole.
QString pad(qint64 v, int width, bool fill) { return fill ? QString::number(v).rightJustified(width, QLatin1Char('0')) : QString::number(v); }

// The same appended in place (TO_CHAR of a date runs for every row of a list).
void appendNumber(QString& out, qint64 v, int width, bool fill)
{
    // A negative value takes the QString path through pad().
    if (v < 0) {
        out += pad(v, width, fill);
        return;
    }
    // Written from the end into a buffer and appended at once.
    char16_t digits[40];
    // Forty units hold any qint64's digits plus zero fill; fill stops at the buffer's start. For 7
    // at width 2 this gives "07" with fill and "7" without.
    int at = int(std::size(digits));
    do {
        digits[--at] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (fill && int(std::size(digits)) - at < width && at > 0)
        digits[--at] = u'0';
    out.append(reinterpret_cast<const QChar*>(digits + at), qsizetype(std::size(digits)) - at);
}

} // namespace

DateFormat::DateFormat(const QString& fmt)
{
    // Each FM element flips fm, and every element item records !fm as its fill, so in "FMDD FMMM"
    // DD is unfilled and MM is filled again.
    bool fm = false;
    for (int i = 0; i < fmt.size();) {
        const QChar c = fmt.at(i);
        if (c == QLatin1Char('"')) {
            const int j = fmt.indexOf(QLatin1Char('"'), i + 1);
            if (j < 0)
                throw badFormat();
            // Element -1 marks literal text; the quotes themselves are dropped.
            m_items.append(Item{-1, fmt.mid(i + 1, j - i - 1), false});
            i = j + 1;
            continue;
        }
        const int e = elementIndexAt(fmt, i);
        if (e < 0) {
            // A letter or digit that starts no element is an error; any other character stands for
            // itself.
            if (c.isLetterOrNumber())
                throw badFormat();
            m_items.append(Item{-1, QString(c), false});
            ++i;
            continue;
        }
        // The position advances by the element's length, while the item keeps the text as written
        // for cased().
        const int size = int(qstrlen(kDateElements[e]));
        m_items.append(Item{e, fmt.mid(i, size), !fm});
        if (e == FM)
            fm = !fm;
        i += size;
    }
}

QString DateFormat::apply(QDate d, QTime t) const
{
    QString out;
    out.reserve(32);
    // The calendar fields once, not once for each element that shows one.
    int year = 0;
    int month = 0;
    int day = 0;
    d.getDate(&year, &month, &day);
    for (const Item& item : m_items) {
        const QString& written = item.text;
        const bool fill = item.fill;
        switch (item.element) {
        case -1:
            out += item.text;
            break;
        case FM:
            break;
        // The year elements zero-fill whatever FM says: year 5 under YYYY is "0005", and 2024
        // under YYY is "024".
        case YYYY:
        case RRRR:
            appendNumber(out, year, 4, true);
            break;
        case YYY:
            appendNumber(out, year % 1000, 3, true);
            break;
        case YY:
        case RR:
            appendNumber(out, year % 100, 2, true);
            break;
        case Y:
            out += QString::number(year % 10);
            break;
        case MM:
            appendNumber(out, month, 2, fill);
            break;
        // Without FM the name is padded to nine characters, the length of SEPTEMBER, before its
        // case is applied.
        case MONTH: {
            const QString m = QLatin1String(kMonths[month - 1]);
            out += cased(fill ? m.leftJustified(9) : m, written);
            break;
        }
        case MON:
            out += cased(QLatin1String(kMonths[month - 1]).left(3), written);
            break;
        case DDD:
            appendNumber(out, d.dayOfYear(), 3, fill);
            break;
        case DD:
            appendNumber(out, day, 2, fill);
            break;
        case DAY: {
            const QString n = QLatin1String(kDays[d.dayOfWeek() - 1]);
            out += cased(fill ? n.leftJustified(9) : n, written);
            break;
        }
        case DY:
            out += cased(QLatin1String(kDays[d.dayOfWeek() - 1]).left(3), written);
            break;
        case D:
            // Maps Monday (1) to 2 and Saturday (6) to 7, while Sunday's 7 becomes 1.
            out += QString::number(d.dayOfWeek() % 7 + 1);  // Sunday is 1
            break;
        case Q:
            // Month 11 gives (10 / 3) + 1 = 4.
            out += QString::number((month - 1) / 3 + 1);
            break;
        case HH24:
            appendNumber(out, t.hour(), 2, fill);
            break;
        case HH12:
        case HH:
            // Hour 0 and hour 12 both show 12; hour 13 shows 1.
            appendNumber(out, t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2, fill);
            break;
        case MI:
            appendNumber(out, t.minute(), 2, fill);
            break;
        case SS:
            appendNumber(out, t.second(), 2, fill);
            break;
        case AM:
        case PM:
            // Either element shows the meridian of the time, not the one written: 15:00 under "AM"
            // gives "PM".
            out += cased(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"), written);
            break;
        case AMDOTS:
        case PMDOTS:
            out += cased(t.hour() < 12 ? QStringLiteral("A.M.") : QStringLiteral("P.M."), written);
            break;
        }
    }
    return out;
}

QString formatDate(const QDateTime& dt, const QString& fmt)
{
    return DateFormat(fmt).apply(dt.date(), dt.time());
}

QString numberText(double v)
{
    // NaN is not below zero, so it gives "~".
    if (std::isnan(v) || std::isinf(v))
        return v < 0 ? QStringLiteral("-~") : QStringLiteral("~");
    // Whole values under 1e15 convert to qint64 without loss, so 3.0 gives "3"; other values take
    // their shortest decimal, so 0.1 gives ".1".
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    // A double from outside (a bind) may lie beyond a NUMBER's range; its
    // text then stays a double's.
    if (std::fabs(v) >= 1e126)
        return QString::number(v, 'g', 17);
    return Number::fromDouble(v).text();
}

QString formatNumber(const Number& v, const QString& format)
{
    // FM must come before $: "$FM999" keeps "FM" after the $ is stripped and fails the check below
    // with ORA-01481.
    QString fmt = sql::asciiUpper(format);
    bool fm = false;
    if (fmt.startsWith(QLatin1String("FM"))) {
        fm = true;
        fmt = fmt.mid(2);
    }
    bool dollar = false;
    if (fmt.startsWith(QLatin1Char('$'))) {
        dollar = true;
        fmt = fmt.mid(1);
    }
    for (QChar c : fmt)
        if (!QStringLiteral("90,.").contains(c))
            throw OraError{1481, QStringLiteral("invalid number format model")};
    // A comma after the point, or a second point, is rejected below.
    const int dot = fmt.indexOf(QLatin1Char('.'));
    const QString intFmt = dot < 0 ? fmt : fmt.left(dot);
    const QString fracFmt = dot < 0 ? QString() : fmt.mid(dot + 1);
    if (fracFmt.contains(QLatin1Char('.')) || fracFmt.contains(QLatin1Char(',')))
        throw OraError{1481, QStringLiteral("invalid number format model")};
    // A model without a digit position ('.', 'FM', '$') has no rule here to
    // imitate; more positions than a NUMBER has digits are no model.
    const qsizetype positions = fmt.count(QLatin1Char('9')) + fmt.count(QLatin1Char('0'));
    if (positions == 0)
        throw OraError{3001, QStringLiteral("unimplemented feature: a number format without 9 or 0 (\"%1\")").arg(format)};
    if (positions > 63)
        throw OraError{1481, QStringLiteral("invalid number format model")};
    const int nFrac = int(fracFmt.size());
    // The digits of the magnitude rounded to nFrac places, without the point: -3.456 under "99.99"
    // gives "346".
    QString digits = QString::fromLatin1(v.scaledDigits(nFrac));
    // This pad leaves at least one integer digit: 0.05 with two places gives "5", then "005".
    if (digits.size() <= nFrac)
        digits = digits.rightJustified(nFrac + 1, QLatin1Char('0'));
    QString intDigits = digits.left(digits.size() - nFrac);
    const QString fracDigits = digits.right(nFrac);
    // A lone integer zero is dropped, so it shows only where the model has a 0 or through the
    // all-blank rule below.
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    int places = 0;
    for (QChar c : intFmt)
        if (c != QLatin1Char(','))
            ++places;
    // Too many integer digits fill the width of the whole model as given, plus one, with '#': 1234
    // under "99" gives "###".
    if (intDigits.size() > places)
        return QString(format.size() + 1, QLatin1Char('#'));
    // Every position from the first 0 rightward zero-fills: 5 under "9099" gives " 005".
    const int zeroFrom = intFmt.indexOf(QLatin1Char('0'));
    QString intOut;
    int di = int(intDigits.size()) - 1;
    for (int k = int(intFmt.size()) - 1; k >= 0; --k) {
        const QChar c = intFmt.at(k);
        const bool zeroFill = zeroFrom >= 0 && k >= zeroFrom;
        // A comma shows only when a digit remains to its left or it lies in the zero-fill run: 5
        // under "9,999" gives "    5", and 1234 gives "1,234".
        if (c == QLatin1Char(',')) {
            intOut.prepend((di >= 0 || zeroFill) ? QLatin1Char(',') : QLatin1Char(' '));
            continue;
        }
        if (di >= 0)
            intOut.prepend(intDigits.at(di--));
        else
            intOut.prepend(zeroFill ? QLatin1Char('0') : QLatin1Char(' '));
    }
    // A model with no fraction never shows an empty number: 0 under "999" gives "  0".
    if (intOut.trimmed().isEmpty() && nFrac == 0 && !intOut.isEmpty())
        intOut[intOut.size() - 1] = QLatin1Char('0');
    QString body = intOut;
    if (dot >= 0)
        body += QLatin1Char('.') + fracDigits;
    // The sign and $ go just before the first shown character, after the leading blanks.
    const int firstNonBlank = int(body.indexOf(QRegularExpression(QStringLiteral("\\S"))));
    const QString lead = body.left(qMax(0, firstNonBlank));
    QString rest = body.mid(qMax(0, firstNonBlank));
    // A negative value that rounds to all zeros shows no minus sign.
    const bool shownZero = digits.count(QLatin1Char('0')) == digits.size();
    // Without FM a blank takes the sign's place for values that are not negative; with FM the
    // blank is dropped and all padding trimmed. 12.5 under "99.99" gives " 12.50".
    QString sign = (v.sign() < 0 && !shownZero) ? QStringLiteral("-") : (fm ? QString() : QStringLiteral(" "));
    QString out = lead + sign + (dollar ? QStringLiteral("$") : QString()) + rest;
    return fm ? out.trimmed() : out;
}

QDateTime parseDate(const QString& text, const QString& format)
{
    const QString s = text.trimmed();
    const OraError mismatch{1861, QStringLiteral("literal does not match format string")};
    if (format.isEmpty()) {
        const QDateTime stored = parseDateText(s);
        if (stored.isValid())
            return stored;
        // The first layout that reads the text wins.
        for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "yyyyMMddHHmmss", "yyyyMMdd", "yyyy/MM/dd"}) {
            // Read as local time by Qt; only the fields are kept.
            const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
            if (dt.isValid())
                return wallClock(dt.date(), dt.time());
        }
        // Read once more by the session's format, for Oracle's own word on
        // why not (an impossible day is ORA-01839, not a mismatch).
        return parseDate(s, QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
    }
    // Fields the model does not name keep these values: "HH24:MI" alone gives a date of
    // 0001-01-01.
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, twelve = false;
    int pos = 0;
    // Reads up to maxDigits digits at pos, so "DDMM" reads "0105" as day 1 of May; no digit at all
    // is ORA-01861.
    auto number = [&](int maxDigits) {
        int start = pos;
        while (pos < s.size() && pos - start < maxDigits && s.at(pos).isDigit())
            ++pos;
        if (pos == start)
            throw mismatch;
        return s.mid(start, pos - start).toInt();
    };
    for (int i = 0; i < format.size();) {
        const QString e = elementAt(format, i);
        if (e.isEmpty()) {
            const QChar c = format.at(i++);
            if (c.isLetterOrNumber())
                throw badFormat();
            // Any separator in the model matches any one separator in the text, or none: "-"
            // accepts "/".
            if (pos < s.size() && !s.at(pos).isLetterOrNumber())
                ++pos;
            continue;
        }
        i += e.size();
        if (e == QLatin1String("YYYY") || e == QLatin1String("RRRR"))
            year = number(4);
        else if (e == QLatin1String("YY") || e == QLatin1String("RR")) {
            const int y = number(2);
            // RR puts 50..99 in the 1900s and 0..49 in the 2000s, while YY always gives the 2000s:
            // "75" is 1975 under RR and 2075 under YY.
            year = (e == QLatin1String("RR") && y >= 50) ? 1900 + y : 2000 + y;
        } else if (e == QLatin1String("MM"))
            month = number(2);
        else if (e == QLatin1String("MON") || e == QLatin1String("MONTH")) {
            const QString rest = sql::asciiUpper(s.mid(pos));
            int found = 0;
            // MONTH tries each month's full name and then its three-letter form, while MON takes
            // only three letters, and the first month to match is kept.
            for (int m = 0; m < 12 && !found; ++m) {
                const QString full = QLatin1String(kMonths[m]);
                if (e == QLatin1String("MONTH") && rest.startsWith(full)) {
                    found = m + 1;
                    pos += full.size();
                } else if (rest.startsWith(full.left(3))) {
                    found = m + 1;
                    pos += 3;
                }
            }
            if (!found)
                throw OraError{1843, QStringLiteral("not a valid month")};
            month = found;
        } else if (e == QLatin1String("DD"))
            day = number(2);
        else if (e == QLatin1String("HH24"))
            hour = number(2);
        else if (e == QLatin1String("HH12") || e == QLatin1String("HH")) {
            hour = number(2);
            twelve = true;
        } else if (e == QLatin1String("MI"))
            minute = number(2);
        else if (e == QLatin1String("SS"))
            second = number(2);
        else if (e == QLatin1String("AM") || e == QLatin1String("PM")) {
            // pm is set only when the next two characters read PM; pos moves on by two either way.
            pm = sql::asciiUpper(s.mid(pos, 2)) == QLatin1String("PM");
            pos += 2;
        } else if (e != QLatin1String("FM"))
            throw badFormat();
    }
    // Text left over after the model is used up is ORA-01861.
    if (pos < s.size())
        throw mismatch;
    // PM adds twelve only to hours below 12.
    if (twelve && pm && hour < 12)
        hour += 12;
    if (month < 1 || month > 12)
        throw OraError{1843, QStringLiteral("not a valid month")};
    // The first of the month gives the month's length for the day check.
    const QDate d(year, month, 1);
    // The wider check comes first: "2023-02-32" is ORA-01847 and "2023-02-30" is ORA-01839.
    if (day < 1 || day > 31)
        throw OraError{1847, QStringLiteral("day of month must be between 1 and last day of month")};
    if (day > d.daysInMonth())
        throw OraError{1839, QStringLiteral("date not valid for month specified")};
    // Hour, minute and second out of range all raise ORA-01850 with the same message.
    if (hour > 23 || minute > 59 || second > 59)
        throw OraError{1850, QStringLiteral("hour must be between 0 and 23")};
    return wallClock(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace headoffice::ora
