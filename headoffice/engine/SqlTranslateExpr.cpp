// Expressions: names resolved, types followed, Oracle's implicit conversions
// made explicit, Oracle's functions mapped onto the engine's.

#include "headoffice/engine/SqlTranslator.h"

#include "headoffice/engine/OracleFormat.h"

namespace headoffice::sql {

// Wraps a name in double quotes and doubles any inside, so a"b becomes "a""b". Case is kept, so
// the name must already be in its stored case.
QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// A type's display name: text shows as CHAR, and Unknown and Null show as "-".
QString typeName(Type t)
{
    switch (t) {
    case Type::Number:
        return QStringLiteral("NUMBER");
    case Type::Date:
        return QStringLiteral("DATE");
    case Type::Text:
        return QStringLiteral("CHAR");
    default:
        return QStringLiteral("-");
    }
}

// Builds ORA-03001 with the form's description after the fixed prefix.
OraError unimplementedForm(const QString& what)
{
    return OraError{3001, QStringLiteral("unimplemented feature: %1").arg(what)};
}

// Tests run in order on the upper-cased declaration, and the first match decides. DATE and
// TIMESTAMP match by prefix, then CHAR, CLOB or TEXT anywhere, then a numeric word anywhere. So
// VARCHAR2(12) is Text, NUMBER(10,2) is Number, INTEGER matches INT and BLOB is Unknown.
Type typeOfDeclaration(const QString& declared)
{
    const QString d = asciiUpper(declared);
    if (d.startsWith(QLatin1String("DATE")) || d.startsWith(QLatin1String("TIMESTAMP")))
        return Type::Date;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT")))
        return Type::Text;
    for (const char* n : {"NUMBER", "INT", "NUMERIC", "DEC", "FLOAT", "REAL", "DOUBLE"})
        if (d.contains(QLatin1String(n)))
            return Type::Number;
    return Type::Unknown;
}

namespace {


// A number written in the statement as SQLite is to hold it: a whole number
// that fits in 64 bits as its digits, any other through ORA_NUM (once per
// statement), so that SQLite's own reading of a fraction never decides its
// value. False when the text is no number.
bool numberSql(const QString& written, QString* sql)
{
    // The text is parsed as an Oracle number. A value that fits int64 is written as plain digits
    // ("42" gives 42); any other value becomes ORA_NUM of the parsed number's text in quotes.
    const QByteArray utf8 = written.toUtf8();
    ora::Number n;
    if (!ora::Number::parse(utf8.constData(), utf8.size(), &n))
        return false;
    qint64 i = 0;
    *sql = n.toInt64(&i) ? QString::number(i) : QStringLiteral("ORA_NUM(%1)").arg(quote(n.text()));
    return true;
}

// Two numbers in order, by their values: SQLite would put a number it holds
// as a BLOB (see OraNumber.h) after every other.
QString numbersInOrder(const QString& a, const QString& op, const QString& b)
{
    // The operator is placed between ORA_CMP's result and 0, so a < b becomes (ORA_CMP(a, b) < 0).
    return QStringLiteral("(ORA_CMP(%1, %2) %3 0)").arg(a, b, op);
}

} // namespace

// Converts an expression to the target type where Oracle converts implicitly. A condition used as
// a value is ORA-00907. If known() rejects either type, or the types already match, r is returned
// unchanged. Every pair not handled below, such as number to date, raises inconsistent().
R Translator::coerce(const R& r, Type target)
{
    if (r.condition)
        throw OraError{907, QStringLiteral("missing right parenthesis")};
    if (!known(target) || !known(r.type) || r.type == target)
        return r;
    if (target == Type::Number && r.type == Type::Text) {
        QString sql;
        // A text literal that reads as a number is converted now, so '12' becomes 12. Other text,
        // including a literal that does not read as a number, goes to ORA_NUM when the statement
        // runs.
        if (r.literal && r.literal->kind == Expr::String && numberSql(unquote(r.literal->text), &sql))
            return make(sql, Type::Number);
        return make(call("ORA_NUM", {r.sql}), Type::Number);
    }
    if (target == Type::Date && r.type == Type::Text) {
        if (r.literal && r.literal->kind == Expr::String) {
            // The session's date format is YYYY-MM-DD HH24:MI:SS.
            const QDateTime dt = ora::parseDate(unquote(r.literal->text), QString());
            return make(quote(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), Type::Date);
        }
        return make(call("TO_DATE", {r.sql}), Type::Date);
    }
    if (target == Type::Text && r.type == Type::Number) {
        // A number literal becomes the parsed number's text in quotes; other numbers go through
        // TO_CHAR.
        if (r.literal && r.literal->kind == Expr::Number)
            return make(quote(ora::Number::parse(r.literal->text).text()), Type::Text);
        return make(call("TO_CHAR", {r.sql}), Type::Text);
    }
    if (target == Type::Text && r.type == Type::Date)
        return make(r.sql, Type::Text);  // a date's text is its value in the session's format
    throw inconsistent(target, r.type);
}

// Brings both sides to one type in place, and either argument may be replaced. A Number column
// against '5' turns the right side into 5; a Date against a Number throws. A condition on either
// side is ORA-00907.
void Translator::comparable(R& a, R& b)
{
    if (a.condition || b.condition)
        throw OraError{907, QStringLiteral("missing right parenthesis")};
    if (!known(a.type) || !known(b.type) || a.type == b.type)
        return;
    // Oracle turns the text into the other side's type; a date and a number
    // are never compared.
    if (a.type == Type::Text)
        a = coerce(a, b.type);
    else if (b.type == Type::Text)
        b = coerce(b, a.type);
    else
        throw inconsistent(a.type, b.type);
}

// expr() followed by a check that the result is a value, not a condition, so (a = b) + 1 fails
// here with ORA-00907.
R Translator::value(const Expr& e, Scope& s)
{
    R r = expr(e, s);
    if (r.condition)
        throw OraError{907, QStringLiteral("missing right parenthesis")};
    return r;
}

// The reverse check: a bare value where a condition is needed, as in WHERE col, is ORA-00920.
R Translator::condition(const Expr& e, Scope& s)
{
    R r = expr(e, s);
    if (!r.condition)
        throw OraError{920, QStringLiteral("invalid relational operator")};
    return r;
}

// Dispatches on the node kind and returns SQL with a type. Conditions set r.condition, which
// value() and condition() test. Literals keep a pointer to their node in r.literal so coerce() can
// fold them, so the parsed statement must outlive the R.
R Translator::expr(const Expr& e, Scope& s)
{
    switch (e.kind) {
    case Expr::String: {
        R r = make(e.text, Type::Text);
        r.literal = &e;
        return r;
    }
    case Expr::Number: {
        QString sql;
        // A number the Oracle parser rejects is ORA-01722 during translation, not when the
        // statement runs.
        if (!numberSql(e.text, &sql))
            throw OraError{1722, QStringLiteral("invalid number")};
        R r = make(sql, Type::Number);
        r.literal = &e;
        return r;
    }
    case Expr::Null:
        return make(QStringLiteral("NULL"), Type::Null);
    case Expr::Bind:
        // A bind keeps its name after ':' and takes its type from m_ctx.bindType.
        return make(QLatin1Char(':') + e.text, m_ctx.bindType(e.text));
    case Expr::Sysdate:
        // The statement's time, read when it runs: a translation serves again later.
        return make(QStringLiteral("ORA_SYSDATE()"), Type::Date);
    case Expr::DateLiteral: {
        const QDateTime dt = ora::parseDate(unquote(e.text), QStringLiteral("YYYY-MM-DD"));
        return make(quote(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), Type::Date);
    }
    // ROWNUM is accepted only where the enclosing block set rownumSql; elsewhere it is ORA-03001.
    case Expr::Rownum:
        if (s.rownumSql.isEmpty())
            throw unimplementedForm(QStringLiteral("ROWNUM in this place"));
        return make(s.rownumSql, Type::Number);
    case Expr::Level:
        if (s.levelSql.isEmpty())
            throw OraError{1788, QStringLiteral("CONNECT BY clause required in this query block")};
        return make(s.levelSql, Type::Number);
    // PRIOR needs a priorColumn callback and may not nest; otherwise it is ORA-00976. inPrior
    // stays set while the operand is translated so column() returns the parent row's column. It is
    // cleared on both the normal and the throwing path, so later expressions in the scope are not
    // read as PRIOR.
    case Expr::Prior: {
        if (!s.priorColumn || s.inPrior)
            throw OraError{976, QStringLiteral("Specified pseudocolumn or operator not allowed here.")};
        s.inPrior = true;
        R r;
        try {
            r = value(*e.args[0], s);
        } catch (...) {
            s.inPrior = false;
            throw;
        }
        s.inPrior = false;
        return r;
    }
    case Expr::Column:
        return column(e, s);
    case Expr::Sequence:
        // Only NEXTVAL marks the statement as moving a sequence. The call is ORA_ followed by the
        // second name part, with the sequence name quoted.
        if (e.path[1] == QLatin1String("NEXTVAL"))
            m_out.usesSequence = true;
        return make(QStringLiteral("ORA_%1(%2)").arg(e.path[1], quote(e.path[0])), Type::Number);
    case Expr::Negate: {
        const R a = value(*e.args[0], s);
        // Negating a date is an inconsistent-types error; any other operand goes through asNumber
        // first.
        if (a.type == Type::Date)
            throw inconsistent(Type::Number, Type::Date);
        return make(call("ORA_NEG", {asNumber(a).sql}), Type::Number);
    }
    case Expr::Arith:
        return arithmetic(e, s);
    case Expr::Concat: {
        // Operands of any type pass unconverted, and the result is always Text.
        QStringList args;
        for (const ExprP& a : e.args)
            args << value(*a, s).sql;
        return make(call("ORA_CONCAT", args), Type::Text);
    }
    case Expr::Compare: {
        R a = value(*e.args[0], s);
        R b = value(*e.args[1], s);
        // Both sides are reconciled first. Ordering comparisons between two numbers then go
        // through ORA_CMP, while = and <> keep SQLite's own operator.
        comparable(a, b);
        R r = make(QStringLiteral("(%1 %2 %3)").arg(a.sql, e.text, b.sql), Type::Unknown);
        if (e.text != QLatin1String("=") && e.text != QLatin1String("<>") && a.type == Type::Number && b.type == Type::Number)
            r.sql = numbersInOrder(a.sql, e.text, b.sql);
        r.condition = true;
        return r;
    }
    case Expr::And:
    case Expr::Or: {
        QStringList parts;
        for (const ExprP& a : e.args)
            parts << condition(*a, s).sql;
        // Each operand must be a condition; the node's operands are joined into one parenthesised
        // group.
        R r = make(QLatin1Char('(') + parts.join(e.kind == Expr::And ? QLatin1String(" AND ") : QLatin1String(" OR "))
                       + QLatin1Char(')'),
                   Type::Unknown);
        r.condition = true;
        return r;
    }
    case Expr::Not: {
        R r = make(QStringLiteral("(NOT %1)").arg(condition(*e.args[0], s).sql), Type::Unknown);
        r.condition = true;
        return r;
    }
    case Expr::IsNull: {
        // Any value may be tested, and no type conversion is applied.
        R r = make(QStringLiteral("(%1 IS %2NULL)").arg(value(*e.args[0], s).sql, e.negated ? QStringLiteral("NOT ") : QString()),
                   Type::Unknown);
        r.condition = true;
        return r;
    }
    case Expr::Like: {
        // Text on both sides: the engine's LIKE reads numbers and dates as their text.
        QStringList parts{value(*e.args[0], s).sql, e.negated ? QStringLiteral("NOT LIKE") : QStringLiteral("LIKE"),
                          value(*e.args[1], s).sql};
        // The optional third argument is the ESCAPE operand.
        if (e.args.size() > 2)
            parts << QStringLiteral("ESCAPE") << value(*e.args[2], s).sql;
        R r = make(QLatin1Char('(') + parts.join(QLatin1Char(' ')) + QLatin1Char(')'), Type::Unknown);
        r.condition = true;
        return r;
    }
    case Expr::InList: {
        R left = value(*e.args[0], s);
        QList<R> items;
        for (int i = 1; i < e.args.size(); ++i)
            items << value(*e.args[i], s);
        // Text on the left meets the items' type (a number column's codes in
        // quotes stay text on the right and are turned instead).
        if (left.type == Type::Text)
            for (const R& item : std::as_const(items))
                if (known(item.type) && item.type != Type::Text) {
                    // Only the first known non-text item decides the left side's type; the loop
                    // stops there.
                    left = coerce(left, item.type);
                    break;
                }
        QStringList out;
        // Each item is reconciled against a fresh copy of left, so only the item's SQL changes
        // here. Against a NUMBER column, IN ('1','2') becomes IN (1,2).
        for (R item : std::as_const(items)) {
            R l = left;
            comparable(l, item);
            out << item.sql;
        }
        R r = make(QStringLiteral("(%1 %2IN (%3))").arg(left.sql, e.negated ? QStringLiteral("NOT ") : QString(),
                                                        out.join(QLatin1Char(','))),
                   Type::Unknown);
        r.condition = true;
        return r;
    }
    case Expr::InQuery: {
        const R left = value(*e.args[0], s);
        // The subquery must produce one column, which subquery() enforces; no type reconciliation
        // is done between left and that column.
        const R sub = subquery(*e.query, s);
        R r = make(QStringLiteral("(%1 %2IN %3)").arg(left.sql, e.negated ? QStringLiteral("NOT ") : QString(), sub.sql),
                   Type::Unknown);
        r.condition = true;
        return r;
    }
    case Expr::Between: {
        R v = value(*e.args[0], s);
        R lo = value(*e.args[1], s);
        R hi = value(*e.args[2], s);
        // v is copied so lo and hi can each convert the tested value on their own. When all four
        // sides end up Number, two ORA_CMP tests replace BETWEEN so numbers compare by value.
        R v2 = v;
        comparable(v, lo);
        comparable(v2, hi);
        R r = make(QStringLiteral("(%1 %2BETWEEN %3 AND %4)")
                       .arg(v.sql, e.negated ? QStringLiteral("NOT ") : QString(), lo.sql, hi.sql),
                   Type::Unknown);
        if (v.type == Type::Number && lo.type == Type::Number && v2.type == Type::Number && hi.type == Type::Number)
            r.sql = QStringLiteral("(%1(%2 AND %3))")
                        .arg(e.negated ? QStringLiteral("NOT ") : QString(), numbersInOrder(v.sql, QStringLiteral(">="), lo.sql),
                             numbersInOrder(v2.sql, QStringLiteral("<="), hi.sql));
        r.condition = true;
        return r;
    }
    case Expr::Exists: {
        // The subquery gets this scope as parent so it can name outer columns; its column count is
        // not checked.
        const QueryOut q = query(*e.query, &s);
        R r = make(QStringLiteral("(EXISTS (%1))").arg(q.sql), Type::Unknown);
        r.condition = true;
        return r;
    }
    case Expr::Case:
        return caseExpr(e, s);
    case Expr::Subquery:
        return subquery(*e.query, s);
    case Expr::Function:
        return function(e, s);
    }
    // Reached only for a kind the switch does not return from; reported as ORA-00936.
    throw OraError{936, QStringLiteral("missing expression")};
}

// A subquery used as a value must produce exactly one column, and any other count, zero included,
// is ORA-00913. That column's type becomes the expression's type.
R Translator::subquery(const Query& q, Scope& s)
{
    const QueryOut out = query(q, &s);
    if (out.columns.size() != 1)
        throw OraError{913, QStringLiteral("too many values")};
    return make(QLatin1Char('(') + out.sql + QLatin1Char(')'), out.columns.first().type);
}

// Resolves a name from the innermost scope outwards. A qualifier limits the search to sources with
// that qualifier. A scope that has the qualifier but no such column ends the search with
// ORA-00904. An unqualified name with no match in a scope moves on to the parent scope. Names
// starting with __ are never found. Unquoted names compare by ASCII upper case, quoted names
// exactly.
R Translator::column(const Expr& e, Scope& s)
{
    if (e.path.size() > 2)
        throw unimplementedForm(QStringLiteral("a schema name before a table (%1)").arg(e.path.join(QLatin1Char('.'))));
    const QString name = e.path.last();
    const QString qualifier = e.path.size() == 2 ? e.path.first() : QString();
    // For the error text only: path A.B appears as A"."B inside the message's outer quotes.
    const QString shown = e.path.join(QStringLiteral("\".\""));
    auto same = [&](const QString& a, const QString& b) { return e.quoted ? a == b : asciiUpper(a) == name; };
    for (const Scope* sc = &s; sc; sc = sc->parent) {
        const Source* found = nullptr;
        const ColumnInfo* col = nullptr;
        int matches = 0;
        bool qualifierSeen = false;
        for (const Source& src : sc->sources) {
            if (!qualifier.isEmpty()) {
                if (src.qualifier != qualifier)
                    continue;
                qualifierSeen = true;
            }
            for (const ColumnInfo& c : src.columns) {
                if (c.name.startsWith(QLatin1String("__")) || !same(c.name, name))
                    continue;
                // matches counts sources, not columns: several matching columns in one source
                // count once, and the source's ambiguous set is tested separately below.
                if (!found || found != &src)
                    ++matches;
                found = &src;
                col = &c;
            }
        }
        if (!qualifier.isEmpty() && !qualifierSeen)
            continue;  // perhaps an enclosing query's
        if (matches == 0) {
            if (!qualifier.isEmpty())
                break;
            continue;
        }
        if (matches > 1 || found->ambiguous.contains(asciiUpper(col->name)))
            throw OraError{918, QStringLiteral("column ambiguously defined")};
        // Marks the current scope as reading a column of an enclosing query.
        if (sc != &s)
            s.outerReference = true;
        if (s.inPrior && s.priorColumn) {
            // PRIOR column: the parent row's; the child's same column is the loop key.
            if (s.priorKeys)
                *s.priorKeys << col->name;
            return make(s.priorColumn(col->name), col->type);
        }
        // A source with an sqlRef is referred to as ref."COL"; any other by the bare quoted name.
        const QString ref = found->sqlRef.isEmpty() ? quoteIdent(col->name) : found->sqlRef + QLatin1Char('.') + quoteIdent(col->name);
        return make(ref, col->type);
    }
    throw OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(shown)};
}

// date - date is a day count (ORA_DATE_DIFF), and date ± n and n + date shift by n days. n - date
// and date + date are refused. With * and / any date operand is refused. Every other operand
// passes through asNumber.
R Translator::arithmetic(const Expr& e, Scope& s)
{
    R a = value(*e.args[0], s);
    R b = value(*e.args[1], s);
    const QString op = e.text;
    if (op == QLatin1String("+") || op == QLatin1String("-")) {
        if (a.type == Type::Date && b.type == Type::Date) {
            if (op == QLatin1String("+"))
                throw OraError{975, QStringLiteral("date + date not allowed")};
            return make(call("ORA_DATE_DIFF", {a.sql, b.sql}), Type::Number);
        }
        if (a.type == Type::Date) {
            const QString days = asNumber(b).sql;
            return make(call("ORA_DATE_ADD", {a.sql, op == QLatin1String("+") ? days : call("ORA_NEG", {days})}),
                        Type::Date);
        }
        if (b.type == Type::Date) {
            if (op == QLatin1String("-"))
                throw inconsistent(Type::Number, Type::Date);
            return make(call("ORA_DATE_ADD", {b.sql, asNumber(a).sql}), Type::Date);
        }
        return make(call(op == QLatin1String("+") ? "ORA_ADD" : "ORA_SUB", {asNumber(a).sql, asNumber(b).sql}), Type::Number);
    }
    if (a.type == Type::Date || b.type == Type::Date)
        throw inconsistent(Type::Number, Type::Date);
    if (op == QLatin1String("/"))
        return make(call("ORA_DIV", {asNumber(a).sql, asNumber(b).sql}), Type::Number);
    return make(call("ORA_MUL", {asNumber(a).sql, asNumber(b).sql}), Type::Number);
}

R Translator::caseExpr(const Expr& e, Scope& s)
{
    QStringList parts{QStringLiteral("CASE")};
    int i = 0;
    R subject;
    if (e.hasSubject) {
        subject = value(*e.args[0], s);
        ++i;
    }
    // args hold an optional subject, then WHEN/THEN pairs, then an optional ELSE. With a subject,
    // two pairs and an ELSE, args has 6 entries: pairsEnd is 5 and the loop reads indexes 1-2 and
    // 3-4.
    const int pairsEnd = int(e.args.size()) - (e.hasElse ? 1 : 0);
    QList<R> results;
    QStringList whens;
    for (; i + 1 < pairsEnd; i += 2) {
        if (e.hasSubject) {
            // A simple CASE converts nothing: its values have the subject's type.
            const R when = value(*e.args[i], s);
            if (known(subject.type) && known(when.type) && subject.type != when.type)
                throw inconsistent(subject.type, when.type);
            // The subject's SQL is repeated in each WHEN (subject = value), so it is evaluated
            // once per branch tested.
            whens << QStringLiteral("WHEN (%1 = %2)").arg(subject.sql, when.sql);
        } else {
            whens << QStringLiteral("WHEN %1").arg(condition(*e.args[i], s).sql);
        }
        results << value(*e.args[i + 1], s);
    }
    if (e.hasElse)
        results << value(*e.args.last(), s);
    // Oracle's CASE takes the type of its first result and wants every other alike.
    Type type = Type::Null;
    // type starts as Null and takes the first result type known() accepts; a later accepted type
    // that differs throws. So CASE WHEN c THEN 1 ELSE 'x' END fails, while results of unknown type
    // are skipped.
    for (const R& r : results) {
        if (!known(r.type))
            continue;
        if (!known(type))
            type = r.type;
        else if (r.type != type)
            throw inconsistent(type, r.type);
    }
    // whens and results share order; the ELSE result, when present, is the last entry and never
    // paired with a WHEN.
    int k = 0;
    for (const QString& w : std::as_const(whens))
        parts << w << QStringLiteral("THEN") << results[k++].sql;
    if (e.hasElse)
        parts << QStringLiteral("ELSE") << results.last().sql;
    parts << QStringLiteral("END");
    return make(QLatin1Char('(') + parts.join(QLatin1Char(' ')) + QLatin1Char(')'), type);
}

// Walks e.args recursively. Subqueries hang on e.query and are never searched.
bool containsRownum(const Expr& e)
{
    if (e.kind == Expr::Rownum)
        return true;
    for (const ExprP& a : e.args)
        if (containsRownum(*a))
            return true;
    return false;  // a subquery's ROWNUM is its own
}

// True for an aggregate call anywhere in the args tree. Aggregates inside a subquery sit under
// e.query and are not seen.
bool containsAggregate(const Expr& e)
{
    if (e.kind == Expr::Function && isAggregateFunction(e.text))
        return true;
    for (const ExprP& a : e.args)
        if (containsAggregate(*a))
            return true;
    return false;
}

} // namespace headoffice::sql
