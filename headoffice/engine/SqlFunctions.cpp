// Oracle's functions as SQLite user functions. Every text result that would
// be empty becomes NULL, as Oracle has no empty string.

#include "headoffice/engine/EngineCore.h"
#include "headoffice/engine/OracleFormat.h"
#include "headoffice/engine/SqlTokens.h"

#include <sqlite3.h>

#include <cmath>

namespace headoffice {

namespace {

EngineCore& core(sqlite3_context* ctx) { return *static_cast<EngineCore*>(sqlite3_user_data(ctx)); }

bool isNull(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

QString text(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return ora::numberText(sqlite3_value_double(v));
    case SQLITE_NULL:
        return {};
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const OraError& e)
{
    const QByteArray b = e.text().toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

// A numeric argument; text is converted as Oracle converts it implicitly.
// Oracle's NUMBER holds neither NaN nor infinity: text naming one is not a
// number, and a value out of range (a literal like 1e999) is an overflow.
double number(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER)
        return double(sqlite3_value_int64(v));
    if (t == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        if (!std::isfinite(d))
            throw OraError{1426, QStringLiteral("numeric overflow")};
        return d;
    }
    bool ok = false;
    const QString s = text(v).trimmed();
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw OraError{1722, QStringLiteral("invalid number")};
    return d;
}

// A whole number for a position or a length; far beyond any text, so
// clamping keeps the meaning and the conversion defined.
qint64 whole(double d)
{
    return qint64(std::trunc(qBound(-1e15, d, 1e15)));
}

template <typename F>
void guarded(sqlite3_context* ctx, F&& f)
{
    try {
        f();
    } catch (const OraError& e) {
        resultError(ctx, e);
    } catch (...) {
        resultError(ctx, OraError{600, QStringLiteral("internal error in a function")});
    }
}

void fnNvl(sqlite3_context* ctx, int, sqlite3_value** a)
{
    sqlite3_result_value(ctx, isNull(a[0]) ? a[1] : a[0]);
}

void fnNvl2(sqlite3_context* ctx, int, sqlite3_value** a)
{
    sqlite3_result_value(ctx, isNull(a[0]) ? a[2] : a[1]);
}

bool sameValue(sqlite3_value* x, sqlite3_value* y)
{
    if (isNull(x) || isNull(y))
        return isNull(x) && isNull(y);
    const int tx = sqlite3_value_type(x);
    if (tx == SQLITE_INTEGER || tx == SQLITE_FLOAT) {
        bool ok = false;
        const double dy = text(y).toDouble(&ok);
        return ok && sqlite3_value_double(x) == dy;
    }
    return text(x) == text(y);
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    if (argc < 3) {
        resultError(ctx, OraError{938, QStringLiteral("not enough arguments for function")});
        return;
    }
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (sameValue(a[0], a[i])) {
            sqlite3_result_value(ctx, a[i + 1]);
            return;
        }
    }
    if (i < argc)
        sqlite3_result_value(ctx, a[i]);
    else
        sqlite3_result_null(ctx);
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, sql::asciiUpper(text(a[0])));
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(a[0]);
    for (QChar& c : s)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    resultText(ctx, s);
}

// Case-sensitive LIKE over whole characters: % any run, _ exactly one. Long
// texts against many '%' take time; the statement's time limit bounds it.
bool likeMatch(const QList<uint>& p, const QList<uint>& s, int esc, const EngineCore& core)
{
    qsizetype pi = 0, si = 0, starP = -1, starS = -1;
    quint32 steps = 0;
    while (si < s.size()) {
        if (++steps % 65536 == 0 && core.timeIsUp())
            throw OraError{1013, QStringLiteral("user requested cancel of current operation")};
        if (pi < p.size()) {
            const uint c = p[pi];
            if (esc >= 0 && c == uint(esc)) {
                if (pi + 1 < p.size() && p[pi + 1] == s[si]) {
                    pi += 2;
                    ++si;
                    continue;
                }
            } else if (c == '%') {
                starP = pi++;
                starS = si;
                continue;
            } else if (c == '_' || c == s[si]) {
                ++pi;
                ++si;
                continue;
            }
        }
        if (starP < 0)
            return false;
        pi = starP + 1;
        si = ++starS;
    }
    while (pi < p.size() && p[pi] == '%' && !(esc >= 0 && p[pi] == uint(esc)))
        ++pi;
    return pi == p.size();
}

void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0]) || isNull(a[1]) || (argc == 3 && isNull(a[2]))) {
            sqlite3_result_null(ctx);
            return;
        }
        int esc = -1;
        if (argc == 3) {
            const QList<uint> e = text(a[2]).toUcs4();
            if (e.size() != 1)
                throw OraError{1425, QStringLiteral("escape character must be character string of length 1")};
            esc = int(e.first());
        }
        sqlite3_result_int(ctx, likeMatch(text(a[0]).toUcs4(), text(a[1]).toUcs4(), esc, core(ctx)) ? 1 : 0);
    });
}

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        const int type = sqlite3_value_type(a[0]);
        if (argc == 1 || isNull(a[1])) {
            if (argc == 2) {
                sqlite3_result_null(ctx);
                return;
            }
            resultText(ctx, text(a[0]));
            return;
        }
        const QString fmt = text(a[1]);
        if (type == SQLITE_TEXT) {
            const QDateTime dt = parseDateText(text(a[0]));
            if (dt.isValid()) {
                resultText(ctx, ora::formatDate(dt, fmt));
                return;
            }
        }
        resultText(ctx, ora::formatNumber(number(a[0]), fmt));
    });
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString s = text(a[0]);
        QDateTime dt = parseDateText(s);
        if (!dt.isValid() || (argc == 2 && !isNull(a[1]) && s.size() != 19))
            dt = ora::parseDate(s, argc == 2 ? text(a[1]) : QString());
        resultText(ctx, dateText(dt));
    });
}

void fnToNumber(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        const double d = number(a[0]);
        if (d == std::floor(d) && std::fabs(d) < 9e18)
            sqlite3_result_int64(ctx, sqlite3_int64(d));
        else
            sqlite3_result_double(ctx, d);
    });
}

void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        if (sqlite3_value_type(a[0]) == SQLITE_TEXT) {
            const QDateTime dt = parseDateText(text(a[0]));
            if (dt.isValid()) {
                const QString unit = argc == 2 ? sql::asciiUpper(text(a[1])) : QStringLiteral("DD");
                QDate d = dt.date();
                if (unit == QLatin1String("MM") || unit == QLatin1String("MONTH") || unit == QLatin1String("MON"))
                    d = QDate(d.year(), d.month(), 1);
                else if (unit == QLatin1String("YYYY") || unit == QLatin1String("YEAR") || unit == QLatin1String("YY"))
                    d = QDate(d.year(), 1, 1);
                else if (unit != QLatin1String("DD") && unit != QLatin1String("DDD") && unit != QLatin1String("J"))
                    throw OraError{1899, QStringLiteral("bad precision specifier")};
                resultText(ctx, dateText(d.startOfDay()));
                return;
            }
        }
        const double p = std::pow(10.0, argc == 2 ? std::trunc(number(a[1])) : 0.0);
        const double r = std::trunc(number(a[0]) * p) / p;
        if (r == std::floor(r) && std::fabs(r) < 9e18)
            sqlite3_result_int64(ctx, sqlite3_int64(r));
        else
            sqlite3_result_double(ctx, r);
    });
}

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0]) || isNull(a[1]) || (argc == 3 && isNull(a[2]))) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString s = text(a[0]);
        qint64 pos = whole(number(a[1]));
        if (pos == 0)
            pos = 1;
        if (pos < 0)
            pos = s.size() + pos + 1;
        if (pos < 1 || pos > s.size()) {
            sqlite3_result_null(ctx);
            return;
        }
        qint64 len = s.size() - pos + 1;
        if (argc == 3) {
            const qint64 l = whole(number(a[2]));
            if (l < 1) {
                sqlite3_result_null(ctx);
                return;
            }
            len = qMin<qint64>(len, l);
        }
        resultText(ctx, s.mid(pos - 1, len));
    });
}

QString trimSet(const QString& s, const QString& set, bool left, bool right)
{
    int b = 0, e = int(s.size());
    if (left)
        while (b < e && set.contains(s.at(b)))
            ++b;
    if (right)
        while (e > b && set.contains(s.at(e - 1)))
            --e;
    return s.mid(b, e - b);
}

void trimImpl(sqlite3_context* ctx, int argc, sqlite3_value** a, bool left, bool right)
{
    if (isNull(a[0]) || (argc == 2 && isNull(a[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, trimSet(text(a[0]), argc == 2 ? text(a[1]) : QStringLiteral(" "), left, right));
}

void fnTrim(sqlite3_context* c, int n, sqlite3_value** a) { trimImpl(c, n, a, true, true); }
void fnLtrim(sqlite3_context* c, int n, sqlite3_value** a) { trimImpl(c, n, a, true, false); }
void fnRtrim(sqlite3_context* c, int n, sqlite3_value** a) { trimImpl(c, n, a, false, true); }

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(a[0]);
    if (!isNull(a[1]))
        s.replace(text(a[1]), argc == 3 ? text(a[2]) : QString());
    resultText(ctx, s);
}

void padImpl(sqlite3_context* ctx, int argc, sqlite3_value** a, bool left)
{
    guarded(ctx, [&] {
        if (isNull(a[0]) || isNull(a[1]) || (argc == 3 && isNull(a[2]))) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString s = text(a[0]);
        const double nd = std::trunc(number(a[1]));
        if (nd < 1 || nd > 4000) {
            sqlite3_result_null(ctx);
            return;
        }
        const int n = int(nd);
        const QString with = argc == 3 ? text(a[2]) : QStringLiteral(" ");
        if (with.isEmpty()) {
            // Only a value that is no text (an empty blob) gets here; padding
            // with nothing would never reach the width.
            sqlite3_result_null(ctx);
            return;
        }
        if (s.size() >= n) {
            resultText(ctx, s.left(n));
            return;
        }
        QString fill;
        while (fill.size() < n - s.size())
            fill += with;
        fill.truncate(n - s.size());
        resultText(ctx, left ? fill + s : s + fill);
    });
}

void fnLpad(sqlite3_context* c, int n, sqlite3_value** a) { padImpl(c, n, a, true); }
void fnRpad(sqlite3_context* c, int n, sqlite3_value** a) { padImpl(c, n, a, false); }

void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    QString s;
    for (int i = 0; i < argc; ++i)
        s += text(a[i]);
    // Oracle's text values hold at most 4000 bytes.
    if (s.size() > 4000 / 3 && s.toUtf8().size() > 4000) {
        resultError(ctx, OraError{1489, QStringLiteral("result of string concatenation is too long")});
        return;
    }
    resultText(ctx, s);
}

// Raised by the engine's own statements (the hierarchy's loop check). Code 1
// would read as a lost connection to the console, so it is never passed on.
void fnRaise(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const qint64 code = sqlite3_value_int64(a[0]);
    resultError(ctx, code > 1 && code <= 99999 ? OraError{int(code), text(a[1])}
                                               : OraError{600, QStringLiteral("internal error code, arguments: [raise]")});
}

void fnGetSeq(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0]) || isNull(a[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        const qint64 v = core(ctx).nextSequence(text(a[0]), text(a[1]));
        const int width = isNull(a[2]) ? 0 : int(qBound(0.0, number(a[2]), 40.0));
        resultText(ctx, QString::number(v).rightJustified(width, QLatin1Char('0')));
    });
}

void fnNextval(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] { sqlite3_result_int64(ctx, core(ctx).nextSequence(QStringLiteral("S"), text(a[0]))); });
}

void fnCurrval(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        const auto rows = core(ctx).query(
            QStringLiteral("SELECT SEQ_VALUE FROM main.SQL_SEQUENCE WHERE SEQ_KIND='S' AND SEQ_NAME=?"), {text(a[0])});
        if (rows.isEmpty())
            throw OraError{8002, QStringLiteral("sequence %1.CURRVAL is not yet defined in this session").arg(text(a[0]))};
        sqlite3_result_int64(ctx, rows.first().first().toLongLong());
    });
}

void fnChr(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        const double n = number(a[0]);
        if (n < 1 || n > 0x10FFFF) {
            sqlite3_result_null(ctx);
            return;
        }
        const char32_t c = char32_t(n);
        resultText(ctx, QString::fromUcs4(&c, 1));
    });
}

// A number as Oracle's NUMBER shows it: whole values are integers.
void resultNumber(sqlite3_context* ctx, double d)
{
    if (!std::isfinite(d))
        throw OraError{1426, QStringLiteral("numeric overflow")};
    if (d == std::floor(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(ctx, sqlite3_int64(d));
    else
        sqlite3_result_double(ctx, d);
}

bool anyNull(int argc, sqlite3_value** a)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(a[i]))
            return true;
    return false;
}

QDateTime dateArg(sqlite3_value* v)
{
    const QDateTime dt = parseDateText(text(v));
    if (!dt.isValid())
        throw OraError{1861, QStringLiteral("literal does not match format string")};
    return dt;
}

// Text compared with or added to a number is read as a number (ORA-01722 when it is none).
void fnNum(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        if (sqlite3_value_type(a[0]) == SQLITE_INTEGER) {
            sqlite3_result_int64(ctx, sqlite3_value_int64(a[0]));
            return;
        }
        resultNumber(ctx, number(a[0]));
    });
}

// Oracle divides exactly: 7/2 is 3.5, and by zero is an error.
void fnDiv(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_type(a[1]) == SQLITE_INTEGER) {
            const qint64 x = sqlite3_value_int64(a[0]);
            const qint64 y = sqlite3_value_int64(a[1]);
            if (y == 0)
                throw OraError{1476, QStringLiteral("divisor is equal to zero")};
            if (y != -1 && x % y == 0) {
                sqlite3_result_int64(ctx, x / y);
                return;
            }
        }
        const double y = number(a[1]);
        if (y == 0)
            throw OraError{1476, QStringLiteral("divisor is equal to zero")};
        resultNumber(ctx, number(a[0]) / y);
    });
}

// A date plus a number of days (fractions are hours, minutes, seconds).
void fnDateAdd(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        const double days = number(a[1]);
        if (std::fabs(days) > 3.7e6)
            throw OraError{1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0")};
        const QDateTime dt = dateArg(a[0]).addSecs(qint64(std::llround(days * 86400.0)));
        if (dt.date().year() < 1 || dt.date().year() > 9999)
            throw OraError{1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0")};
        resultText(ctx, dateText(dt));
    });
}

// A date minus a date: days, with the time of day as a fraction.
void fnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumber(ctx, double(dateArg(a[1]).secsTo(dateArg(a[0]))) / 86400.0);
    });
}

// A function of one number, NULL for NULL.
template <double (*F)(double)>
void fnOfNumber(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a))
            sqlite3_result_null(ctx);
        else
            resultNumber(ctx, F(number(a[0])));
    });
}

double same(double d) { return d; }
double ceiling(double d) { return std::ceil(d); }
double flooring(double d) { return std::floor(d); }

// ROUND: halves away from zero, as Oracle rounds.
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        const double places = argc == 2 ? std::trunc(qBound(-60.0, number(a[1]), 60.0)) : 0.0;
        const double p = std::pow(10.0, places);
        resultNumber(ctx, std::round(number(a[0]) * p) / p);
    });
}

// MOD(m, n): the sign of m; MOD(m, 0) is m.
void fnMod(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        const double m = number(a[0]);
        const double n = number(a[1]);
        resultNumber(ctx, n == 0 ? m : m - n * std::trunc(m / n));
    });
}

// ADD_MONTHS: the last day of a month stays the last day.
void fnAddMonths(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        const QDateTime dt = dateArg(a[0]);
        const int months = int(qBound(-120000.0, std::trunc(number(a[1])), 120000.0));
        QDate d = dt.date().addMonths(months);
        if (dt.date().day() == dt.date().daysInMonth())
            d = QDate(d.year(), d.month(), d.daysInMonth());
        if (!d.isValid() || d.year() < 1 || d.year() > 9999)
            throw OraError{1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0")};
        resultText(ctx, dateText(QDateTime(d, dt.time())));
    });
}

void fnLastDay(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        const QDateTime dt = dateArg(a[0]);
        resultText(ctx, dateText(QDateTime(QDate(dt.date().year(), dt.date().month(), dt.date().daysInMonth()), dt.time())));
    });
}

// ROWNUM counted as rows pass a query block's WHERE: PEEK is the number the
// row would get, ACCEPT takes it when the whole clause held.
void fnRownumPeek(sqlite3_context* ctx, int, sqlite3_value** a)
{
    sqlite3_result_int64(ctx, core(ctx).rownumAccepted.value(sqlite3_value_int64(a[0])) + 1);
}

void fnRownumAccept(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const bool pass = sqlite3_value_int64(a[1]) != 0;
    if (pass)
        ++core(ctx).rownumAccepted[sqlite3_value_int64(a[0])];
    sqlite3_result_int(ctx, pass ? 1 : 0);
}

struct Fn
{
    const char* name;
    int args;
    bool deterministic;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

} // namespace

void registerFunctions(EngineCore& c)
{
    static const Fn fns[] = {
        {"NVL", 2, true, fnNvl},         {"NVL2", 3, true, fnNvl2},        {"DECODE", -1, true, fnDecode},
        {"UPPER", 1, true, fnUpper},     {"LOWER", 1, true, fnLower},      {"LIKE", 2, true, fnLike},
        {"LIKE", 3, true, fnLike},       {"TO_CHAR", 1, true, fnToChar},   {"TO_CHAR", 2, true, fnToChar},
        {"TO_DATE", 1, true, fnToDate},  {"TO_DATE", 2, true, fnToDate},   {"TO_NUMBER", 1, true, fnToNumber},
        {"TRUNC", 1, true, fnTrunc},     {"TRUNC", 2, true, fnTrunc},      {"SUBSTR", 2, true, fnSubstr},
        {"SUBSTR", 3, true, fnSubstr},   {"TRIM", 1, true, fnTrim},        {"LTRIM", 1, true, fnLtrim},
        {"LTRIM", 2, true, fnLtrim},     {"RTRIM", 1, true, fnRtrim},      {"RTRIM", 2, true, fnRtrim},
        {"REPLACE", 2, true, fnReplace}, {"REPLACE", 3, true, fnReplace},  {"LPAD", 2, true, fnLpad},
        {"LPAD", 3, true, fnLpad},       {"RPAD", 2, true, fnRpad},        {"RPAD", 3, true, fnRpad},
        {"ORA_CONCAT", -1, true, fnConcat}, {"ORA_RAISE", 2, false, fnRaise}, {"SQL_GET_SEQ", 3, false, fnGetSeq},
        {"ORA_NEXTVAL", 1, false, fnNextval}, {"ORA_CURRVAL", 1, false, fnCurrval}, {"CHR", 1, true, fnChr},
        {"ORA_NUM", 1, true, fnNum},     {"ORA_DIV", 2, true, fnDiv},      {"ORA_DATE_ADD", 2, true, fnDateAdd},
        {"ORA_DATE_DIFF", 2, true, fnDateDiff}, {"ORA_INTEGRAL", 1, true, fnOfNumber<same>}, {"ORA_ROUND", 1, true, fnRound},
        {"ORA_ROUND", 2, true, fnRound}, {"ORA_CEIL", 1, true, fnOfNumber<ceiling>}, {"ORA_FLOOR", 1, true, fnOfNumber<flooring>},
        {"ORA_MOD", 2, true, fnMod},     {"ORA_ADD_MONTHS", 2, true, fnAddMonths}, {"ORA_LAST_DAY", 1, true, fnLastDay},
        {"ORA_RN_PEEK", 1, false, fnRownumPeek}, {"ORA_RN_ACCEPT", 2, false, fnRownumAccept},
    };
    for (const Fn& f : fns)
        sqlite3_create_function_v2(c.db, f.name, f.args, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   &c, f.fn, nullptr, nullptr, nullptr);
}

} // namespace headoffice
