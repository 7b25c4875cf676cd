// ROWNUM in a WHERE clause. Oracle numbers the rows that pass the clause as
// they pass, so a bound on ROWNUM alone (ROWNUM < n, <= n, = 1, > 0, ...) keeps
// the first rows up to where the bound first fails: a LIMIT. Every other use
// (ROWNUM in an OR, a block that groups or is ordered) counts the rows as
// they pass, with ORA_RN_PEEK / ORA_RN_ACCEPT (see the translator's block()).

#include "headoffice/engine/SqlTranslator.h"

#include <cmath>
#include <optional>

namespace headoffice::sql {

namespace {

constexpr qint64 Unlimited = -1;

// The rows a bound keeps, for a literal value: a count, or Unlimited.
qint64 literalLimit(const QString& op, double v)
{
    if (op == QLatin1String("<"))
        return qMax<qint64>(0, qint64(std::ceil(v)) - 1);
    if (op == QLatin1String("<="))
        return qMax<qint64>(0, qint64(std::floor(v)));
    if (op == QLatin1String("="))
        return v == 1.0 ? 1 : 0;
    if (op == QLatin1String(">"))
        return v < 1.0 ? Unlimited : 0;
    if (op == QLatin1String(">="))
        return v <= 1.0 ? Unlimited : 0;
    // <>: the first row it excludes stops the numbering for good
    return (v >= 1.0 && v == std::floor(v)) ? qint64(v) - 1 : Unlimited;
}

// The same for a bind's value, as SQL.
QString bindLimit(const QString& op, const QString& v)
{
    if (op == QLatin1String("<"))
        return QStringLiteral("(CASE WHEN %1 IS NULL THEN 0 ELSE MAX(0, ORA_CEIL(%1) - 1) END)").arg(v);
    if (op == QLatin1String("<="))
        return QStringLiteral("(CASE WHEN %1 IS NULL THEN 0 ELSE MAX(0, ORA_FLOOR(%1)) END)").arg(v);
    if (op == QLatin1String("="))
        return QStringLiteral("(CASE WHEN %1 = 1 THEN 1 ELSE 0 END)").arg(v);
    if (op == QLatin1String(">"))
        return QStringLiteral("(CASE WHEN %1 < 1 THEN -1 ELSE 0 END)").arg(v);
    if (op == QLatin1String(">="))
        return QStringLiteral("(CASE WHEN %1 <= 1 THEN -1 ELSE 0 END)").arg(v);
    return QStringLiteral("(CASE WHEN %1 >= 1 AND %1 = ORA_FLOOR(%1) THEN %1 - 1 ELSE -1 END)").arg(v);
}

QString flipped(const QString& op)
{
    if (op == QLatin1String("<"))
        return QStringLiteral(">");
    if (op == QLatin1String(">"))
        return QStringLiteral("<");
    if (op == QLatin1String("<="))
        return QStringLiteral(">=");
    if (op == QLatin1String(">="))
        return QStringLiteral("<=");
    return op;
}

bool isBound(const Expr& e)
{
    return e.kind == Expr::Number || e.kind == Expr::Bind;
}

// The smaller of two limits, Unlimited being the largest.
QString smaller(const QString& a, const QString& b)
{
    return QStringLiteral("(CASE WHEN %1 < 0 THEN %2 WHEN %2 < 0 THEN %1 WHEN %1 < %2 THEN %1 ELSE %2 END)").arg(a, b);
}

} // namespace

QString Translator::rownumLimit(const QList<ExprP>& terms, Scope& s)
{
    std::optional<qint64> literal;  // the literal terms together
    QStringList binds;              // the bind terms' limits
    auto addLiteral = [&](qint64 n) {
        if (!literal || *literal == Unlimited || (n != Unlimited && n < *literal))
            literal = n;
    };
    for (const ExprP& t : terms) {
        if (t->kind == Expr::Between && !t->negated && t->args[0]->kind == Expr::Rownum && isBound(*t->args[1])
            && isBound(*t->args[2])) {
            if (t->args[1]->kind != Expr::Number || t->args[2]->kind != Expr::Number)
                return {};
            const double lo = t->args[1]->text.toDouble();
            addLiteral(lo <= 1.0 ? qMax<qint64>(0, qint64(std::floor(t->args[2]->text.toDouble()))) : 0);
            continue;
        }
        if (t->kind != Expr::Compare)
            return {};
        const Expr& l = *t->args[0];
        const Expr& r = *t->args[1];
        const Expr* bound = nullptr;
        QString op = t->text;
        if (l.kind == Expr::Rownum && isBound(r)) {
            bound = &r;
        } else if (r.kind == Expr::Rownum && isBound(l)) {
            bound = &l;
            op = flipped(op);
        } else {
            return {};
        }
        if (bound->kind == Expr::Number)
            addLiteral(literalLimit(op, bound->text.toDouble()));
        else
            binds << bindLimit(op, asNumber(value(*bound, s)).sql);
    }
    QString limit = literal ? QString::number(*literal) : QString();
    for (const QString& b : std::as_const(binds))
        limit = limit.isEmpty() ? b : smaller(limit, b);
    return limit;
}

} // namespace headoffice::sql
