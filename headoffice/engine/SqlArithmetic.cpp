// Oracle's arithmetic on numbers and dates as SQLite functions, which the
// translator puts where Oracle's types call for them (SqlTranslateExpr.cpp, SqlTranslateFunctions.cpp),
// and the counters of ROWNUM (SqlRownum.cpp).

#include "headoffice/engine/SqlFunctionSupport.h"

#include <cmath>

namespace headoffice {

using namespace fn;

namespace {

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
        resultText(ctx, dateText(wallClock(d, dt.time())));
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
        resultText(ctx, dateText(wallClock(QDate(dt.date().year(), dt.date().month(), dt.date().daysInMonth()), dt.time())));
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

} // namespace

void registerArithmetic(EngineCore& c)
{
    struct Fn
    {
        const char* name;
        int args;
        bool deterministic;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Fn fns[] = {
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
