// Oracle's functions: each mapped onto SQLite's or the engine's own, its
// arguments converted and its result typed as Oracle types it. An Oracle
// function the stand-in does not imitate is refused by name (ORA-03001); a
// name Oracle has no function for is an invalid identifier (ORA-00904).

#include "headoffice/engine/SqlTranslator.h"

#include <QRegularExpression>

namespace headoffice::sql {

namespace {

// Oracle functions the stand-in does not imitate: refused by name, never
// taken for unknown identifiers.
const QSet<QString>& unimplementedFunctions()
{
    // Translates one Oracle function call into SQLite text paired with the type Oracle gives its
    // result. Translator::function compares the call's name against each supported function in
    // turn. Each branch checks the argument count, translates the arguments through value,
    // converts them with coerce or asNumber, and wraps the SQL with make and a result type.
    // Aggregates are tried before every other name. A name that matches no branch is looked up in
    // this set, which is built once on first use: a hit raises unimplementedForm, and anything
    // else raises ORA-00904.
    static const QSet<QString> names = [] {
        QSet<QString> s;
        // The set is consulted only after every implemented branch has missed, so it decides only
        // between the unimplementedForm error and ORA-00904.
        for (const char* n : {"MONTHS_BETWEEN", "NEXT_DAY", "EXTRACT", "CAST", "INITCAP", "ASCII", "LISTAGG",
                              "REGEXP_LIKE", "REGEXP_SUBSTR", "REGEXP_REPLACE", "REGEXP_INSTR", "REGEXP_COUNT",
                              "TRANSLATE", "SOUNDEX", "POWER", "SQRT", "EXP", "LN", "LOG", "SIN", "COS", "TAN",
                              "TO_TIMESTAMP", "TO_CLOB", "TO_NCHAR", "NUMTODSINTERVAL", "NUMTOYMINTERVAL", "SYS_GUID",
                              "USERENV", "SYS_CONTEXT", "ROW_NUMBER", "RANK", "DENSE_RANK", "LAG", "LEAD", "FIRST_VALUE",
                              "LAST_VALUE", "WM_CONCAT", "STDDEV", "VARIANCE", "MEDIAN", "LENGTHB", "SUBSTRB", "INSTRB",
                              "DUMP", "VSIZE", "BITAND", "REMAINDER", "NEW_TIME", "ROWIDTONCHAR", "CONVERT", "UNISTR",
                              "HEXTORAW", "RAWTOHEX", "EMPTY_CLOB", "EMPTY_BLOB", "NANVL", "LNNVL", "ORA_HASH",
                              "STANDARD_HASH", "COLLECT", "XMLAGG", "XMLELEMENT", "JSON_VALUE", "JSON_OBJECT", "TZ_OFFSET",
                              "FROM_TZ", "SYS_EXTRACT_UTC", "ROUND_DATE"})
            s.insert(QLatin1String(n));
        return s;
    }();
    return names;
}

} // namespace

// Names are compared exactly, with no case folding. arity uses this to allow DISTINCT, and the
// aggregate branch in function uses it to be taken first.
bool isAggregateFunction(const QString& n)
{
    return n == QLatin1String("COUNT") || n == QLatin1String("SUM") || n == QLatin1String("AVG")
        || n == QLatin1String("MIN") || n == QLatin1String("MAX");
}

// Returns the translated call and its Oracle type. A branch either returns or throws, so the final
// throw is reached only by unhandled names.
R Translator::function(const Expr& e, Scope& s)
{
    const QString& fn = e.text;
    const int n = int(e.args.size());
    // Throws ORA-00909 when the count is outside lo..hi, when the call was written with *, or when
    // DISTINCT is used on a non-aggregate. For example, UPPER(DISTINCT x) is refused here.
    auto arity = [&](int lo, int hi) {
        if (n < lo || n > hi || e.star || (e.distinct && !isAggregateFunction(fn)))
            throw OraError{909, QStringLiteral("invalid number of arguments")};
    };
    // Each call translates the argument again, so branches keep the result in a local rather than
    // calling arg twice.
    auto arg = [&](int i) { return value(*e.args[i], s); };
    // Collects the translated SQL of the arguments from position from onward, without any
    // conversion.
    auto args = [&](int from = 0) {
        QStringList out;
        for (int i = from; i < n; ++i)
            out << arg(i).sql;
        return out;
    };
    // Serves functions whose SQLite namesake takes the arguments unchanged and returns text.
    auto text = [&](const char* sqlName, int lo, int hi) {
        arity(lo, hi);
        return make(call(sqlName, args()), Type::Text);
    };

    // * is allowed only for COUNT (ORA-00936 otherwise). Every other form needs exactly one
    // argument.
    if (isAggregateFunction(fn)) {
        if (e.star) {
            if (fn != QLatin1String("COUNT"))
                throw OraError{936, QStringLiteral("missing expression")};
            return make(QStringLiteral("COUNT(*)"), Type::Number);
        }
        if (n != 1)
            throw OraError{909, QStringLiteral("invalid number of arguments")};
        R a = arg(0);
        // The DISTINCT keyword goes inside the parentheses, ahead of the argument.
        const QString inner = (e.distinct ? QStringLiteral("DISTINCT ") : QString());
        if (fn == QLatin1String("COUNT"))
            return make(QStringLiteral("COUNT(%1%2)").arg(inner, a.sql), Type::Number);
        // MIN and MAX keep the argument's type. For a number, MAX(x) becomes ORA_MAX(x); for text
        // it stays MAX(x).
        if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) {
            // Numbers by value, also a column's: SQLite's own order puts the
            // long form (OraNumber.h) after every other number.
            const bool byValue = a.type == Type::Number;
            return make(QStringLiteral("%1%2(%3%4)").arg(byValue ? QStringLiteral("ORA_") : QString(), fn, inner, a.sql), a.type);
        }
        // Only SUM and AVG reach here. A date is refused as an inconsistent type, and any other
        // argument is converted to a number before ORA_SUM or ORA_AVG.
        if (a.type == Type::Date)
            throw inconsistent(Type::Number, Type::Date);
        // In decimal, as Oracle adds: the SUM of ten 0.1 is 1.
        return make(QStringLiteral("ORA_%1(%2%3)").arg(fn, inner, asNumber(a).sql), Type::Number);
    }
    // The second argument is converted to the first's type when that type is known. Otherwise the
    // result takes the second argument's type.
    if (fn == QLatin1String("NVL")) {
        arity(2, 2);
        R a = arg(0);
        R b = arg(1);
        if (known(a.type))
            b = coerce(b, a.type);
        return make(call("NVL", {a.sql, b.sql}), known(a.type) ? a.type : b.type);
    }
    // The first argument is only tested for NULL, so it is left unconverted. The third is
    // converted to the second's type.
    if (fn == QLatin1String("NVL2")) {
        arity(3, 3);
        R a = arg(0);
        R b = arg(1);
        R c = arg(2);
        if (known(b.type))
            c = coerce(c, b.type);
        return make(call("NVL2", {a.sql, b.sql, c.sql}), known(b.type) ? b.type : c.type);
    }
    // COALESCE needs at least two arguments, and GREATEST and LEAST at least one; the upper limit
    // is 255. The common type is the first known type among the arguments, and every argument is
    // converted to it.
    if (fn == QLatin1String("COALESCE") || fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST")) {
        arity(fn == QLatin1String("COALESCE") ? 2 : 1, 255);
        QList<R> rs;
        Type type = Type::Null;
        for (int i = 0; i < n; ++i) {
            rs << arg(i);
            if (!known(type) && known(rs.last().type))
                type = rs.last().type;
        }
        QStringList out;
        for (const R& r : rs)
            out << coerce(r, type).sql;
        // With a single argument, GREATEST(x) is just x, so no call is emitted.
        if (n == 1)
            return make(out.first(), type);
        const bool numbers = type == Type::Number;  // by value, not by SQLite's order of its forms
        // When given several arguments, SQLite's MAX and MIN act as scalar functions, which serves
        // non-numbers.
        const char* sqlName = fn == QLatin1String("COALESCE") ? "COALESCE"
                            : fn == QLatin1String("GREATEST") ? (numbers ? "ORA_GREATEST" : "MAX")
                                                              : (numbers ? "ORA_LEAST" : "MIN");
        return make(call(sqlName, out), type);
    }
    // The result keeps the first argument's type, read before comparable is called on the pair.
    if (fn == QLatin1String("NULLIF")) {
        arity(2, 2);
        R a = arg(0);
        R b = arg(1);
        const Type type = a.type;
        comparable(a, b);
        return make(call("NULLIF", {a.sql, b.sql}), type);
    }
    // Fewer than three arguments raise ORA-00938.
    if (fn == QLatin1String("DECODE")) {
        if (n < 3)
            throw OraError{938, QStringLiteral("not enough arguments for function")};
        // Oracle compares the subject and every search value as the first
        // search value's type.
        R subject = arg(0);
        const Type searchType = arg(1).type;
        if (known(searchType))
            subject = coerce(subject, searchType);
        QStringList out{subject.sql};
        Type type = Type::Null;
        QList<R> results;
        for (int i = 1; i < n; ++i) {
            // The last argument is never a search value. In DECODE(x,s1,r1,s2,r2,d), positions 1
            // and 3 are searches, 2 and 4 are results, and 5 is the default. With five arguments
            // there is no default.
            const bool isSearch = i + 1 < n && (i % 2 == 1);
            R v = arg(i);
            if (isSearch) {
                if (known(searchType))
                    v = coerce(v, searchType);
                out << v.sql;
            } else {
                if (!known(type) && known(v.type))
                    type = v.type;
                results << v;
                // An empty slot marks a result position. The loop below fills these slots in order
                // from results.
                out << QString();  // filled below, once the result type is known
            }
        }
        // Oracle's DECODE gives every result the first result's type.
        int r = 0;
        for (int i = 1; i < n; ++i)
            if (out[i].isEmpty())
                out[i] = coerce(results[r++], type).sql;
        // When no result has a known type, the call is typed as text.
        return make(call("DECODE", out), known(type) ? type : Type::Text);
    }
    if (fn == QLatin1String("UPPER") || fn == QLatin1String("LOWER"))
        return text(fn == QLatin1String("UPPER") ? "UPPER" : "LOWER", 1, 1);
    // TRIM takes exactly one argument; LTRIM and RTRIM take one or two.
    if (fn == QLatin1String("TRIM") || fn == QLatin1String("LTRIM") || fn == QLatin1String("RTRIM"))
        return text(fn == QLatin1String("TRIM") ? "TRIM" : fn == QLatin1String("LTRIM") ? "LTRIM" : "RTRIM",
                    1, fn == QLatin1String("TRIM") ? 1 : 2);
    if (fn == QLatin1String("REPLACE"))
        return text("REPLACE", 2, 3);
    if (fn == QLatin1String("CONCAT")) {
        arity(2, 2);
        return make(call("ORA_CONCAT", args()), Type::Text);
    }
    // The first argument passes through as is. SUBSTR's position and length are converted to
    // numbers, as is the length of LPAD and RPAD. The pad text of LPAD and RPAD stays as written.
    if (fn == QLatin1String("LPAD") || fn == QLatin1String("RPAD") || fn == QLatin1String("SUBSTR")) {
        arity(2, 3);
        QStringList out{arg(0).sql};
        for (int i = 1; i < n; ++i)
            out << (fn != QLatin1String("SUBSTR") && i == 2 ? arg(i).sql : asNumber(arg(i)).sql);
        return make(call(fn == QLatin1String("LPAD") ? "LPAD" : fn == QLatin1String("RPAD") ? "RPAD" : "SUBSTR", out),
                    Type::Text);
    }
    if (fn == QLatin1String("CHR")) {
        arity(1, 1);
        return make(call("CHR", {asNumber(arg(0)).sql}), Type::Text);
    }
    // Both strings are converted to text and any position or occurrence to a number. ORA_INSTR is
    // used only when more than two arguments are given.
    if (fn == QLatin1String("INSTR")) {
        arity(2, 4);
        QStringList out{coerce(arg(0), Type::Text).sql, coerce(arg(1), Type::Text).sql};
        for (int i = 2; i < n; ++i)
            out << asNumber(arg(i)).sql;
        return make(call(n > 2 ? "ORA_INSTR" : "INSTR", out), Type::Number);
    }
    if (fn == QLatin1String("LENGTH")) {
        arity(1, 1);
        // A number's length is that of its text in Oracle's form (.5, not 0.5).
        return make(call("LENGTH", {coerce(arg(0), Type::Text).sql}), Type::Number);
    }
    if (fn == QLatin1String("TO_CHAR")) {
        arity(1, 2);
        R a = arg(0);
        // With one argument, text is returned unchanged and no call is emitted.
        if (n == 1)
            return make(a.type == Type::Text ? a.sql : call("TO_CHAR", {a.sql}), Type::Text);
        const R format = arg(1);
        if (a.type == Type::Text)
            a = asNumber(a);  // a format is for numbers or dates: text is read as a number
        return make(call("TO_CHAR", {a.sql, format.sql}), Type::Text);
    }
    // The string and any format pass through unconverted.
    if (fn == QLatin1String("TO_DATE")) {
        arity(1, 2);
        return make(call("TO_DATE", args()), Type::Date);
    }
    if (fn == QLatin1String("TO_NUMBER")) {
        // This check comes before arity, so a second argument gives unimplementedForm rather than
        // ORA-00909.
        if (n == 2)
            throw unimplementedForm(QStringLiteral("TO_NUMBER with a format"));
        arity(1, 1);
        const R a = arg(0);
        if (a.type == Type::Date)
            throw inconsistent(Type::Number, Type::Date);
        return make(call("TO_NUMBER", {a.sql}), Type::Number);
    }
    if (fn == QLatin1String("TRUNC") || fn == QLatin1String("ROUND")) {
        arity(1, 2);
        const R a = arg(0);
        // For a date only TRUNC is implemented, and its arguments pass through unconverted.
        if (a.type == Type::Date) {
            if (fn == QLatin1String("ROUND"))
                throw unimplementedForm(QStringLiteral("ROUND of a date"));
            return make(call("TRUNC", args()), Type::Date);
        }
        QStringList out{asNumber(a).sql};
        if (n == 2)
            out << asNumber(arg(1)).sql;
        // TRUNC of an argument whose type is not known keeps the type unknown. ROUND is always
        // typed as a number.
        const Type type = fn == QLatin1String("TRUNC") && !known(a.type) ? Type::Unknown : Type::Number;
        return make(call(fn == QLatin1String("TRUNC") ? "TRUNC" : "ORA_ROUND", out), type);
    }
    if (fn == QLatin1String("ABS") || fn == QLatin1String("CEIL") || fn == QLatin1String("FLOOR")
        || fn == QLatin1String("SIGN")) {
        arity(1, 1);
        const R a = arg(0);
        // A date raises ORA-00932 through inconsistent. Any other argument goes through asNumber
        // to the ORA_ counterpart.
        if (a.type == Type::Date)
            throw inconsistent(Type::Number, Type::Date);
        const char* sqlName = fn == QLatin1String("ABS") ? "ORA_ABS" : fn == QLatin1String("CEIL") ? "ORA_CEIL"
                            : fn == QLatin1String("FLOOR") ? "ORA_FLOOR" : "ORA_SIGN";
        return make(call(sqlName, {asNumber(a).sql}), Type::Number);
    }
    if (fn == QLatin1String("MOD")) {
        arity(2, 2);
        return make(call("ORA_MOD", {asNumber(arg(0)).sql, asNumber(arg(1)).sql}), Type::Number);
    }
    if (fn == QLatin1String("ADD_MONTHS")) {
        // The date argument is converted to a date and the month count to a number.
        arity(2, 2);
        return make(call("ORA_ADD_MONTHS", {coerce(arg(0), Type::Date).sql, asNumber(arg(1)).sql}), Type::Date);
    }
    if (fn == QLatin1String("LAST_DAY")) {
        arity(1, 1);
        return make(call("ORA_LAST_DAY", {coerce(arg(0), Type::Date).sql}), Type::Date);
    }
    if (fn == QLatin1String("SQL_GET_SEQ")) {
        arity(3, 3);
        // Marks the whole translation as using a sequence. The call is typed as text.
        m_out.usesSequence = true;
        return make(call("SQL_GET_SEQ", args()), Type::Text);
    }
    if (unimplementedFunctions().contains(fn))
        throw unimplementedForm(QStringLiteral("the function %1").arg(fn));
    throw OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(fn)};
}

} // namespace headoffice::sql
