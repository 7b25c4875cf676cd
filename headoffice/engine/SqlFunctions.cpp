// Oracle's functions as SQLite user functions. Every text result that would
// be empty becomes NULL, as Oracle has no empty string.

#include "headoffice/engine/SqlFunctionSupport.h"

#include "headoffice/engine/OracleFormat.h"
#include "headoffice/engine/SqlTokens.h"

#include <charconv>
#include <cmath>

namespace headoffice {

using namespace fn;

namespace {

void fnNvl(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // The chosen argument is passed through with its own type. An empty-text a[0] counts as NULL.
    sqlite3_result_value(ctx, isNull(a[0]) ? a[1] : a[0]);
}

void fnNvl2(sqlite3_context* ctx, int, sqlite3_value** a)
{
    sqlite3_result_value(ctx, isNull(a[0]) ? a[2] : a[1]);
}

// DECODE's equality: two NULLs match, unlike with =. The type of x alone picks the numeric path.
// For example, integer 5 against text '05' compares decimal 5 with 5 and matches. Against 'abc',
// decimal() throws, so the text "5" is compared with "abc".
bool sameValue(sqlite3_value* x, sqlite3_value* y)
{
    if (isNull(x) || isNull(y))
        return isNull(x) && isNull(y);
    const int tx = sqlite3_value_type(x);
    if (tx == SQLITE_INTEGER && sqlite3_value_type(y) == SQLITE_INTEGER)
        return sqlite3_value_int64(x) == sqlite3_value_int64(y);
    if (tx == SQLITE_INTEGER || tx == SQLITE_FLOAT || tx == SQLITE_BLOB) {
        try {
            return decimal(x) == decimal(y);
        } catch (const OraError&) {
            // not both numbers: compared as text below
        }
    }
    return text(x) == text(y);
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    // DECODE is registered with -1 arguments, so SQLite passes any count and the minimum is
    // checked here.
    if (argc < 3) {
        resultError(ctx, OraError{938, QStringLiteral("not enough arguments for function")});
        return;
    }
    int i = 1;
    // Search/result pairs start at a[1], and a lone argument left over is the default.
    // DECODE(x,1,'a',2,'b','z') has argc 6: i=1 and i=3 are tested, then the loop stops at i=5, so
    // a[5] is returned. With argc 5 it ends at i=5, and the result is NULL.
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
    // Only ASCII A–Z is lowered (+32). Every other character is left as it is.
    for (QChar& c : s)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    resultText(ctx, s);
}

// Case-sensitive LIKE over whole characters: % any run, _ exactly one. Long
// texts against many '%' take time; the statement's time limit bounds it.
bool likeMatch(const QList<uint>& p, const QList<uint>& s, int esc, const EngineCore& core)
{
    // Greedy matching that backtracks to the last '%': starP and starS remember it, and each
    // mismatch retries with one more character of s swallowed. For example, "a%c" against "abcc"
    // matches 'c' at index 2 first, reaches the end of the pattern with s left over, retries from
    // starS=3, and succeeds.
    qsizetype pi = 0, si = 0, starP = -1, starS = -1;
    quint32 steps = 0;
    while (si < s.size()) {
        // Checking the clock only every 65536 steps keeps the loop cheap. A time that has run out
        // ends the statement as a user cancel.
        if (++steps % 65536 == 0 && core.timeIsUp())
            throw OraError{1013, QStringLiteral("user requested cancel of current operation")};
        if (pi < p.size()) {
            const uint c = p[pi];
            // An escape character makes the next pattern character literal. With escape '\', "a\%"
            // matches only "a%". An escape that does not match, or one at the end of the pattern,
            // falls through to backtracking.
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
    // Trailing '%' signs match the empty rest. One that is itself the escape character does not.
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
        // a[0] is the pattern and a[1] the value, the order SQLite uses when LIKE calls like(). An
        // empty value never enters the loop, so only a pattern made of '%' signs matches it.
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
            // Text stays as it is and a whole number is its digits; only a
            // fraction needs Oracle's way of writing it.
            if (type == SQLITE_TEXT) {
                sqlite3_result_value(ctx, a[0]);
                return;
            }
            if (type == SQLITE_INTEGER) {
                char digits[24];
                // 24 bytes hold the 20 characters of any int64, sign included.
                const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(sqlite3_value_int64(a[0]))).ptr;
                sqlite3_result_text(ctx, digits, int(end - digits), SQLITE_TRANSIENT);
                return;
            }
            resultText(ctx, text(a[0]));
            return;
        }
        qint64 day = 0;
        int msecs = 0;
        if (type == SQLITE_TEXT
            && parseDateFields(reinterpret_cast<const char*>(sqlite3_value_text(a[0])), sqlite3_value_bytes(a[0]), &day, &msecs)) {
            // A format written in the statement is read once for all its rows.
            auto* format = static_cast<ora::DateFormat*>(sqlite3_get_auxdata(ctx, 1));
            if (!format) {
                format = new ora::DateFormat(text(a[1]));
                sqlite3_set_auxdata(ctx, 1, format, [](void* p) { delete static_cast<ora::DateFormat*>(p); });
                format = static_cast<ora::DateFormat*>(sqlite3_get_auxdata(ctx, 1));
                if (!format) {  // not kept (the format is no constant): used this once
                    resultText(ctx, ora::DateFormat(text(a[1])).apply(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msecs)));
                    return;
                }
            }
            resultText(ctx, format->apply(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msecs)));
            return;
        }
        // A value that is not date text gets a number format. Text that is no number raises
        // ORA-01722 from decimal().
        resultText(ctx, ora::formatNumber(decimal(a[0]), text(a[1])));
    });
}

// SYSDATE: the running statement's time, one value for all of it.
void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QByteArray& now = core(ctx).nowText;
    // The text is copied, so nowText may change after the call. SYSDATE is registered as
    // non-deterministic.
    sqlite3_result_text(ctx, now.constData(), int(now.size()), SQLITE_TRANSIENT);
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
        // The built-in date reading wins unless it fails, or a non-NULL format is given and the
        // text is not 19 characters long. In either case the format, or the default when none is
        // given, reads it.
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
        resultNumber(ctx, decimal(a[0]));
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
                // Without a unit, the date is cut to the day. Month units go to the first of the
                // month, year units go to 1 January, and DD, DDD and J keep the day. Any other
                // unit is ORA-01899. Every result is at midnight.
                const QString unit = argc == 2 ? sql::asciiUpper(text(a[1])) : QStringLiteral("DD");
                QDate d = dt.date();
                if (unit == QLatin1String("MM") || unit == QLatin1String("MONTH") || unit == QLatin1String("MON"))
                    d = QDate(d.year(), d.month(), 1);
                else if (unit == QLatin1String("YYYY") || unit == QLatin1String("YEAR") || unit == QLatin1String("YY"))
                    d = QDate(d.year(), 1, 1);
                else if (unit != QLatin1String("DD") && unit != QLatin1String("DDD") && unit != QLatin1String("J"))
                    throw OraError{1899, QStringLiteral("bad precision specifier")};
                resultText(ctx, dateText(wallClock(d, QTime(0, 0))));
                return;
            }
        }
        // Only text that is not a date reaches the number path. A NULL place count there gives
        // NULL.
        if (argc == 2 && isNull(a[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumberAtPlaces(ctx, argc, a, &ora::Number::truncated);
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
        // Position 0 acts as 1. A negative position counts from the end: "HELLO" with -2 gives
        // 5-2+1=4, so the result is "LO".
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
            // The length is capped at what remains, so SUBSTR('ABC',2,10) is "BC". A length below
            // 1 is NULL.
            len = qMin<qint64>(len, l);
        }
        resultText(ctx, s.mid(pos - 1, len));
    });
}

QString trimSet(const QString& s, const QString& set, bool left, bool right)
{
    // Each character of set is removed on its own, not as a sequence. LTRIM('xxyab','xy') gives
    // 'ab'.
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
    // A NULL or empty search leaves s unchanged. A missing or NULL replacement deletes the
    // matches. A result left empty is NULL.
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
        // The width is truncated. Widths outside 1..4000 give NULL.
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
        // Text longer than the width is cut from its start: LPAD('abcdef',3) is 'abc'.
        if (s.size() >= n) {
            resultText(ctx, s.left(n));
            return;
        }
        QString fill;
        // The fill repeats the pad text and is then cut to the gap. LPAD('7',4,'ab') builds
        // 'abab', cuts it to 'aba', and returns 'aba7'.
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
    // NULL operands add nothing, so 'A' || NULL is 'A'. Only NULLs or empty texts give NULL.
    for (int i = 0; i < argc; ++i)
        s += text(a[i]);
    // Oracle's text values hold at most 4000 bytes.
    if (s.size() > 4000 / 3 && s.toUtf8().size() > 4000) {
        resultError(ctx, OraError{1489, QStringLiteral("result of string concatenation is too long")});
        return;
    }
    resultText(ctx, s);
}

// Raised by the engine's own statements (the hierarchy's loop check); only
// its own numbers pass, never the unique key's (1) or anything out of range.
void fnRaise(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const qint64 code = sqlite3_value_int64(a[0]);
    resultError(ctx, code > 1 && code <= 99999 ? OraError{int(code), text(a[1])}
                                               : OraError{600, QStringLiteral("internal error code, arguments: [raise]")});
}

// INSTR(text, sub, position, occurrence): the position of sub's occurrence-th
// match counted from position (1 = the first character), backwards from the
// end when position is negative; matches may overlap; 0 when there is none.
void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (anyNull(argc, a)) {
            sqlite3_result_null(ctx);
            return;
        }
        const double position = std::trunc(number(a[2]));
        const double occurrence = argc > 3 ? std::trunc(number(a[3])) : 1;
        // The occurrence is truncated and must lie in 1..4294967295, or ORA-01428 is raised.
        if (occurrence < 1 || occurrence > 4294967295.0)
            throw OraError{1428, QStringLiteral("argument '%1' is out of range").arg(occurrence)};
        const QList<uint> s = text(a[0]).toUcs4();
        const QList<uint> sub = text(a[1]).toUcs4();
        const qsizetype n = s.size(), m = sub.size();
        auto matchesAt = [&](qsizetype i) {
            return i >= 0 && i + m <= n && std::equal(sub.cbegin(), sub.cend(), s.cbegin() + i);
        };
        qint64 found = 0;
        qint64 left = qint64(occurrence);
        // A position of 0, or one beyond the text in either direction, leaves found at 0.
        if (position > 0 && position <= double(n)) {
            for (qsizetype i = qsizetype(position) - 1; i + m <= n; ++i)
                if (matchesAt(i) && --left == 0) {
                    found = i + 1;
                    break;
                }
        } else if (position < 0 && -position <= double(n)) {
            // Position -1 starts at the last character, and matchesAt rejects starts too close to
            // the end. For example, INSTR('ABAB','AB',-1) skips index 3 and finds index 2, which
            // gives 3.
            for (qsizetype i = n + qsizetype(position); i >= 0; --i)
                if (matchesAt(i) && --left == 0) {
                    found = i + 1;
                    break;
                }
        }
        sqlite3_result_int64(ctx, found);
    });
}

// Raised by a table's length checks (addLengthChecks): table, column, the
// value's length in bytes, the column's.
void fnValueTooLarge(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // Registered without user data, so it must not use core().
    resultError(ctx, OraError{12899, QStringLiteral("value too large for column \"TALLYRA\".\"%1\".\"%2\" (actual: %3, maximum: %4)")
                                         .arg(text(a[0]), text(a[1]))
                                         .arg(sqlite3_value_int64(a[2]))
                                         .arg(sqlite3_value_int64(a[3]))});
}

void fnGetSeq(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0]) || isNull(a[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        const qint64 v = core(ctx).nextSequence(text(a[0]), text(a[1]));
        // The width is clamped to 0..40 and truncated. For example, sequence value 42 with width 5
        // gives "00042". A NULL width gives no padding.
        const int width = isNull(a[2]) ? 0 : int(qBound(0.0, number(a[2]), 40.0));
        resultText(ctx, QString::number(v).rightJustified(width, QLatin1Char('0')));
    });
}

void fnNextval(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // The value is always an integer result. A failure in the sequence becomes the function's
    // error through guarded.
    guarded(ctx, [&] { sqlite3_result_int64(ctx, core(ctx).sequenceNextValue(text(a[0]))); });
}

void fnCurrval(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] { sqlite3_result_int64(ctx, core(ctx).sequenceCurrentValue(text(a[0]))); });
}

void fnChr(sqlite3_context* ctx, int, sqlite3_value** a)
{
    guarded(ctx, [&] {
        if (isNull(a[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        const double n = number(a[0]);
        // Code points outside 1..0x10FFFF give NULL. A fraction is truncated by the conversion, so
        // 65.9 gives 'A'.
        if (n < 1 || n > 0x10FFFF) {
            sqlite3_result_null(ctx);
            return;
        }
        const char32_t c = char32_t(n);
        resultText(ctx, QString::fromUcs4(&c, 1));
    });
}

struct Fn
{
    const char* name;
    // Either the exact argument count, or -1 for any count.
    int args;
    // Whether SQLite may treat equal arguments as giving equal results. Sequences, SYSDATE and
    // ORA_RAISE are not deterministic, so they run each time.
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
        {"ORA_SYSDATE", 0, false, fnSysdate},
        {"ORA_INSTR", 3, true, fnInstr}, {"ORA_INSTR", 4, true, fnInstr},
    };
    // Each entry is registered on c.db with &c as user data, which is what core() reads back. A
    // name listed twice with different counts becomes two separate overloads.
    for (const Fn& f : fns)
        sqlite3_create_function_v2(c.db, f.name, f.args, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   &c, f.fn, nullptr, nullptr, nullptr);
    registerArithmetic(c);
    registerLengthCheck(c.db);
}

void registerLengthCheck(sqlite3* db)
{
    // Takes only a database and passes no user data, so it can be registered where there is no
    // EngineCore.
    sqlite3_create_function_v2(db, "ORA_VALUE_TOO_LARGE", 4, SQLITE_UTF8, nullptr, fnValueTooLarge, nullptr, nullptr, nullptr);
}

} // namespace headoffice
