// Oracle's arithmetic on numbers and dates as SQLite functions, which the
// translator puts where Oracle's types call for them (SqlTranslateExpr.cpp, SqlTranslateFunctions.cpp),
// and the counters of ROWNUM (SqlRownum.cpp).

#include "headoffice/engine/SqlFunctionSupport.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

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

// Text compared with or added to a number is read as a number (ORA-01722
// when it is none); a number stays as it is.
void fnNum(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        const int type = sqlite3_value_type(a[0]);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            sqlite3_result_value(ctx, a[0]);
            return;
        }
        resultNumber(ctx, decimal(a[0]));
    });
}

// Arithmetic of two numbers: in 64 bits while whole numbers stay within
// them, otherwise in decimal, as Oracle's NUMBER computes.
template <bool (*Whole)(qint64, qint64, qint64*), ora::Number (*Exact)(const ora::Number&, const ora::Number&)>
void fnArith(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        qint64 r = 0;
        if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_type(a[1]) == SQLITE_INTEGER
            && Whole(sqlite3_value_int64(a[0]), sqlite3_value_int64(a[1]), &r)) {
            sqlite3_result_int64(ctx, r);
            return;
        }
        resultNumber(ctx, Exact(decimal(a[0]), decimal(a[1])));
    });
}

bool addWhole(qint64 x, qint64 y, qint64* r) { return !__builtin_add_overflow(x, y, r); }
bool subtractWhole(qint64 x, qint64 y, qint64* r) { return !__builtin_sub_overflow(x, y, r); }
bool multiplyWhole(qint64 x, qint64 y, qint64* r) { return !__builtin_mul_overflow(x, y, r); }
bool modWhole(qint64 x, qint64 y, qint64* r)
{
    *r = y == 0 ? x : y == -1 ? 0 : x % y;
    return true;
}
bool divideWhole(qint64 x, qint64 y, qint64* r)
{
    if (y == 0 || y == -1 || x % y != 0)
        return false;  // a zero divisor is the decimal path's error
    *r = x / y;
    return true;
}
ora::Number add(const ora::Number& x, const ora::Number& y) { return x + y; }
ora::Number subtract(const ora::Number& x, const ora::Number& y) { return x - y; }
ora::Number multiply(const ora::Number& x, const ora::Number& y) { return x * y; }
// Oracle divides exactly: 7/2 is 3.5, 1/3 has forty digits, and by zero is an error.
ora::Number divide(const ora::Number& x, const ora::Number& y) { return x.dividedBy(y); }
// MOD(m, n): the sign of m; MOD(m, 0) is m.
ora::Number modulo(const ora::Number& m, const ora::Number& n) { return m.mod(n); }

void fnNegate(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_int64(a[0]) != std::numeric_limits<qint64>::min()) {
            sqlite3_result_int64(ctx, -sqlite3_value_int64(a[0]));
            return;
        }
        resultNumber(ctx, -decimal(a[0]));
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
        resultNumber(ctx, ora::Number(dateArg(a[1]).secsTo(dateArg(a[0]))).dividedBy(ora::Number(86400)));
    });
}

ora::Number ceiling(const ora::Number& n) { return n.ceiling(); }
ora::Number flooring(const ora::Number& n) { return n.floor(); }
ora::Number absolute(const ora::Number& n) { return n.abs(); }
ora::Number signOf(const ora::Number& n) { return ora::Number(n.sign()); }

// A function of one number, NULL for NULL.
template <ora::Number (*F)(const ora::Number&)>
void fnOfNumber(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a))
            sqlite3_result_null(ctx);
        else
            resultNumber(ctx, F(decimal(a[0])));
    });
}

// ROUND of a number at a number of places (0 when not given): halves away
// from zero, as Oracle rounds.
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumberAtPlaces(ctx, argc, a, &ora::Number::rounded);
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

// Two numbers compared by value: -1, 0 or 1.
int compareNumbers(sqlite3_value* x, sqlite3_value* y)
{
    const int tx = sqlite3_value_type(x);
    const int ty = sqlite3_value_type(y);
    if (tx == SQLITE_INTEGER && ty == SQLITE_INTEGER) {
        const qint64 a = sqlite3_value_int64(x);
        const qint64 b = sqlite3_value_int64(y);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    if (tx == SQLITE_FLOAT && ty == SQLITE_FLOAT) {
        const double a = sqlite3_value_double(x);
        const double b = sqlite3_value_double(y);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    // A whole number against a fraction below 2^53: no whole number lies
    // between the double and the decimal it stands for, so their order is
    // the doubles'.
    if ((tx == SQLITE_INTEGER && ty == SQLITE_FLOAT) || (tx == SQLITE_FLOAT && ty == SQLITE_INTEGER)) {
        const double d = sqlite3_value_double(tx == SQLITE_FLOAT ? x : y);
        if (std::fabs(d) < 9007199254740992.0) {
            const qint64 i = sqlite3_value_int64(tx == SQLITE_INTEGER ? x : y);
            const double whole = std::trunc(d);
            const qint64 w = qint64(whole);
            const int c = i < w ? -1 : i > w ? 1 : (d > whole ? -1 : d < whole ? 1 : 0);  // i against d
            return tx == SQLITE_INTEGER ? c : -c;
        }
    }
    const int c = decimal(x).compare(decimal(y));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void fnCompare(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a))
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int(ctx, compareNumbers(a[0], a[1]));
    });
}

// ORDER BY of numbers: SQLite sorts BLOBs, and so the numbers held in the
// long form (OraNumber.h), after every INTEGER and REAL. The key of such a
// number is the largest INTEGER or REAL below it; every other value is its
// own key. Sorted by the key and then by the value, numbers come by value:
// among equal keys SQLite puts the INTEGER or REAL before the BLOBs, and
// BLOBs among themselves by value.
void fnOrderKey(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        const char* number = nullptr;
        qsizetype length = 0;
        ora::Number x;
        if (sqlite3_value_type(a[0]) != SQLITE_BLOB
            || !ora::readLongForm(static_cast<const char*>(sqlite3_value_blob(a[0])), sqlite3_value_bytes(a[0]), &number,
                                  &length)
            || !ora::Number::parse(number, length, &x)) {
            sqlite3_result_value(ctx, a[0]);
            return;
        }
        constexpr double TwoTo53 = 9007199254740992.0;
        constexpr double TwoTo63 = 9223372036854775808.0;
        constexpr qint64 Largest = std::numeric_limits<qint64>::max();
        double d = 0;
        std::from_chars(number, number + length, d);  // the nearest double
        // From 2^53 on, not every whole number is a double: the one below.
        qint64 whole = 0;
        if (std::fabs(d) >= TwoTo53 && x.floor().toInt64(&whole)) {
            sqlite3_result_int64(ctx, whole);
            return;
        }
        // A REAL stands for the shortest decimal that reads back as it.
        if (ora::Number::fromDouble(d).compare(x) > 0)
            d = std::nextafter(d, -HUGE_VAL);
        if (d < TwoTo63 && x.compare(ora::Number(Largest)) > 0) {
            sqlite3_result_int64(ctx, Largest);
            return;
        }
        if (d >= -TwoTo63 && x.compare(ora::Number(std::numeric_limits<qint64>::min())) < 0)
            d = std::nextafter(-TwoTo63, -HUGE_VAL);
        sqlite3_result_double(ctx, d);
    });
}

// GREATEST and LEAST of numbers: NULL when any is NULL.
template <int Wanted>
void fnExtreme(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (argc == 0 || anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        int best = 0;
        for (int i = 1; i < argc; ++i)
            if (compareNumbers(a[i], a[best]) == Wanted)
                best = i;
        sqlite3_result_value(ctx, a[best]);
    });
}

// MIN and MAX of computed numbers, by value (a stored column keeps SQLite's
// own, which can read the end of an index).
template <int Wanted>
void extremeStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0]))
            return;
        auto* best = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, sizeof(sqlite3_value*)));
        if (!best)
            throw OraError{4030, QStringLiteral("out of process memory")};
        if (*best && compareNumbers(a[0], *best) != Wanted)
            return;
        sqlite3_value* copy = sqlite3_value_dup(a[0]);
        if (!copy)
            throw OraError{4030, QStringLiteral("out of process memory")};
        sqlite3_value_free(*best);
        *best = copy;
    });
}

void extremeFinal(sqlite3_context* ctx)
{
    auto* best = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, 0));
    if (best && *best) {
        sqlite3_result_value(ctx, *best);
        sqlite3_value_free(*best);
        *best = nullptr;
    } else {
        sqlite3_result_null(ctx);
    }
}

// SUM and AVG: whole numbers added in 64 bits while they fit, everything
// else in decimal (ten times 0.1 is 1). The decimal is made when first
// needed and freed by the final call, which SQLite makes for every group,
// also when the statement stops early.
struct Total
{
    qint64 count;
    qint64 whole;
    ora::Number* exact;
};

void totalStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0]))
            return;
        auto* t = static_cast<Total*>(sqlite3_aggregate_context(ctx, sizeof(Total)));
        if (!t)
            throw OraError{4030, QStringLiteral("out of process memory")};
        ++t->count;
        qint64 sum = 0;
        if (!t->exact && sqlite3_value_type(a[0]) == SQLITE_INTEGER
            && !__builtin_add_overflow(t->whole, sqlite3_value_int64(a[0]), &sum)) {
            t->whole = sum;
            return;
        }
        const ora::Number n = decimal(a[0]);
        if (!t->exact)
            t->exact = new ora::Number(t->whole);
        *t->exact = *t->exact + n;
    });
}

template <bool Average>
void totalFinal(sqlite3_context* ctx)
{
    auto* t = static_cast<Total*>(sqlite3_aggregate_context(ctx, 0));
    std::unique_ptr<ora::Number> exact(t ? t->exact : nullptr);
    guarded(ctx, [&] {
        if (!t || t->count == 0) {
            sqlite3_result_null(ctx);
            return;
        }
        const ora::Number sum = exact ? *exact : ora::Number(t->whole);
        resultNumber(ctx, Average ? sum.dividedBy(ora::Number(t->count)) : sum);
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
        {"ORA_NUM", 1, true, fnNum},
        {"ORA_ADD", 2, true, fnArith<addWhole, add>},
        {"ORA_SUB", 2, true, fnArith<subtractWhole, subtract>},
        {"ORA_MUL", 2, true, fnArith<multiplyWhole, multiply>},
        {"ORA_DIV", 2, true, fnArith<divideWhole, divide>},
        {"ORA_MOD", 2, true, fnArith<modWhole, modulo>},
        {"ORA_NEG", 1, true, fnNegate},
        {"ORA_CMP", 2, true, fnCompare},
        {"ORA_ORDER_KEY", 1, true, fnOrderKey},
        {"ORA_GREATEST", -1, true, fnExtreme<1>},
        {"ORA_LEAST", -1, true, fnExtreme<-1>},
        {"ORA_ROUND", 1, true, fnRound},
        {"ORA_ROUND", 2, true, fnRound},
        {"ORA_CEIL", 1, true, fnOfNumber<ceiling>},
        {"ORA_FLOOR", 1, true, fnOfNumber<flooring>},
        {"ORA_ABS", 1, true, fnOfNumber<absolute>},
        {"ORA_SIGN", 1, true, fnOfNumber<signOf>},
        {"ORA_DATE_ADD", 2, true, fnDateAdd},
        {"ORA_DATE_DIFF", 2, true, fnDateDiff},
        {"ORA_ADD_MONTHS", 2, true, fnAddMonths},
        {"ORA_LAST_DAY", 1, true, fnLastDay},
        {"ORA_RN_PEEK", 1, false, fnRownumPeek}, {"ORA_RN_ACCEPT", 2, false, fnRownumAccept},
    };
    for (const Fn& f : fns)
        sqlite3_create_function_v2(c.db, f.name, f.args, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   &c, f.fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(c.db, "ORA_MIN", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, nullptr, extremeStep<-1>,
                               extremeFinal, nullptr);
    sqlite3_create_function_v2(c.db, "ORA_MAX", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, nullptr, extremeStep<1>,
                               extremeFinal, nullptr);
    sqlite3_create_function_v2(c.db, "ORA_SUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, nullptr, totalStep,
                               totalFinal<false>, nullptr);
    sqlite3_create_function_v2(c.db, "ORA_AVG", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, nullptr, totalStep,
                               totalFinal<true>, nullptr);
}

} // namespace headoffice
