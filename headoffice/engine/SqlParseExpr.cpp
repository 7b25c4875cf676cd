// The expressions of the parser: Oracle's precedence from OR down to a
// name, literal, function call, CASE or subquery.

#include "headoffice/engine/SqlParserImpl.h"

namespace headoffice::sql::detail {

// The set is built once and shared. primary() checks a word against it before it checks the
// reserved words, so these words fail with ORA-03001 naming the word, not with ORA-00936.
const QSet<QString>& unimplementedWords()
{
    static const QSet<QString> words = {QStringLiteral("USER"), QStringLiteral("UID"), QStringLiteral("ROWID"),
                                        QStringLiteral("SYSTIMESTAMP"), QStringLiteral("CURRENT_DATE"),
                                        QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIMESTAMP"),
                                        QStringLiteral("SESSIONTIMEZONE"), QStringLiteral("DBTIMEZONE"),
                                        QStringLiteral("CONNECT_BY_ROOT"), QStringLiteral("CONNECT_BY_ISCYCLE"),
                                        QStringLiteral("CONNECT_BY_ISLEAF"), QStringLiteral("INTERVAL"),
                                        QStringLiteral("TIMESTAMP")};
    return words;
}

// This is the lowest level of precedence. It parses one conjunction, and only if OR follows does
// it gather every further operand into one flat Or node, in written order: "a OR b OR c" gives one
// node with three args. Deeper counts the recursion, so nesting past MaxDepth fails with ORA-03001
// before the stack runs out.
ExprP Parser::condition()
{
    Deeper d(m_depth);
    const int first = m_i;
    ExprP left = conjunction();
    if (!isWord("OR"))
        return left;
    ExprP e = node(Expr::Or, first);
    e->args << left;
    while (accept("OR"))
        e->args << conjunction();
    return close(e);
}

// This works like condition, one level tighter. A run of ANDs makes a single And node whose span
// starts at the first operand.
ExprP Parser::conjunction()
{
    const int first = m_i;
    ExprP left = negation();
    if (!isWord("AND"))
        return left;
    ExprP e = node(Expr::And, first);
    e->args << left;
    while (accept("AND"))
        e->args << negation();
    return close(e);
}

// NOT takes the next negation, so "NOT NOT x" gives two nested Not nodes, and each nested NOT
// counts one level of depth.
ExprP Parser::negation()
{
    Deeper d(m_depth);
    const int first = m_i;
    if (accept("NOT")) {
        ExprP e = node(Expr::Not, first);
        e->args << negation();
        return close(e);
    }
    return predicate();
}

// A predicate is EXISTS (query), or an expression followed by at most one comparison, [NOT] IN,
// [NOT] BETWEEN, [NOT] LIKE or IS [NOT] NULL. With none of these, the plain expression is
// returned.
ExprP Parser::predicate()
{
    const int first = m_i;
    if (isWord("EXISTS")) {
        ++m_i;
        ExprP e = node(Expr::Exists, first);
        expectOp("(", OraError{906, QStringLiteral("missing left parenthesis")});
        e->query = query();
        expectOp(")", missingParen());
        return close(e);
    }
    ExprP left = expr();
    static const char* const comparisons[] = {"=", "<>", "!=", "^=", "<", ">", "<=", ">=", nullptr};
    for (int k = 0; comparisons[k]; ++k) {
        if (!isOp(comparisons[k]))
            continue;
        ++m_i;
        if (isWord("ANY") || isWord("SOME") || isWord("ALL"))
            throw unimplemented(QStringLiteral("comparison with %1").arg(peek()->upper));
        ExprP e = node(Expr::Compare, first);
        e->text = QString::fromLatin1(comparisons[k]);
        // Oracle's three spellings of not-equal are all stored as "<>", so later stages see only
        // one form.
        if (e->text == QLatin1String("!=") || e->text == QLatin1String("^="))
            e->text = QStringLiteral("<>");
        // The right side is parsed as an expression, not as a predicate, so in "a = b = c" only "a
        // = b" is taken and the second "=" is left for the caller.
        e->args << left << expr();
        return close(e);
    }
    // This NOT is the one written after the operand, as in "a NOT IN (...)". It is taken before
    // the code knows what follows it, so if no IN, BETWEEN or LIKE comes next, the predicate fails
    // with ORA-00905.
    const bool negated = accept("NOT");
    if (accept("IN")) {
        expectOp("(", OraError{906, QStringLiteral("missing left parenthesis")});
        ExprP e;
        // SELECT or WITH as the first word marks a subquery; anything else makes a list of values,
        // which may have a single entry.
        if (isWord("SELECT") || isWord("WITH")) {
            e = node(Expr::InQuery, first);
            e->args << left;
            e->query = query();
        } else {
            e = node(Expr::InList, first);
            e->args << left;
            do
                e->args << expr();
            while (acceptOp(","));
        }
        expectOp(")", missingParen());
        e->negated = negated;
        return close(e);
    }
    if (accept("BETWEEN")) {
        ExprP e = node(Expr::Between, first);
        e->args << left << expr();
        // This AND is taken by expect, because the bounds are parsed with expr, which stops at
        // words. In "x BETWEEN 1 AND 5 AND y = 2" the second AND is left for conjunction.
        expect("AND", missingKeyword());
        e->args << expr();
        e->negated = negated;
        return close(e);
    }
    if (accept("LIKE")) {
        ExprP e = node(Expr::Like, first);
        e->args << left << expr();
        // ESCAPE is optional, so a Like node has two or three args.
        if (accept("ESCAPE"))
            e->args << expr();
        e->negated = negated;
        return close(e);
    }
    if (negated)
        throw missingKeyword();
    // "x NOT IS NULL" has already failed above, so only "IS NOT NULL" sets negated here.
    if (accept("IS")) {
        ExprP e = node(Expr::IsNull, first);
        e->negated = accept("NOT");
        expect("NULL", missingKeyword());
        e->args << left;
        return close(e);
    }
    return left;
}

// This is the additive level: ||, + and - share one precedence and group to the left. A Concat
// that this loop has already built is extended, so "a||b||c" gives one node with three args. After
// a + or -, left is an Arith node, and a following || wraps it in a new Concat.
ExprP Parser::expr()
{
    const int first = m_i;
    ExprP left = product();
    for (;;) {
        if (isOp("||")) {
            ++m_i;
            ExprP right = product();
            if (left->kind == Expr::Concat && left->first == first) {
                left->args << right;
                close(left);
            } else {
                ExprP e = node(Expr::Concat, first);
                e->args << left << right;
                left = close(e);
            }
        } else if (isOp("+") || isOp("-")) {
            ExprP e = node(Expr::Arith, first);
            e->text = peek()->text;
            ++m_i;
            e->args << left << product();
            left = close(e);
        } else {
            return left;
        }
    }
}

// This level binds tighter than + and -: "a*b/c" gives Arith(/, Arith(*, a, b), c). Each node's
// span starts at the first token of a.
ExprP Parser::product()
{
    const int first = m_i;
    ExprP left = unary();
    while (isOp("*") || isOp("/")) {
        ExprP e = node(Expr::Arith, first);
        e->text = peek()->text;
        ++m_i;
        e->args << left << unary();
        left = close(e);
    }
    return left;
}

// Minus and PRIOR apply to the next unary, so "-PRIOR x" and "PRIOR -x" both parse. A unary plus
// leaves no node, so the span of "+x" starts at x.
ExprP Parser::unary()
{
    Deeper d(m_depth);
    const int first = m_i;
    if (acceptOp("-")) {
        ExprP e = node(Expr::Negate, first);
        e->args << unary();
        return close(e);
    }
    if (acceptOp("+"))
        return unary();
    if (accept("PRIOR")) {
        ExprP e = node(Expr::Prior, first);
        e->args << unary();
        return close(e);
    }
    return primary();
}

// This is the bottom of the descent: a literal, a bind, a parenthesized expression or subquery, a
// keyword pseudo-column, CASE, a DATE literal, or a name. Running out of tokens gives ORA-00936.
ExprP Parser::primary()
{
    const int first = m_i;
    const Token* t = peek();
    if (!t)
        throw missingExpression();
    switch (t->kind) {
    case TokKind::String: {
        ++m_i;
        // The token text keeps its quotes. A literal written as two adjacent quotes becomes a Null
        // node, as Oracle reads an empty string as NULL.
        ExprP e = node(t->text == QLatin1String("''") ? Expr::Null : Expr::String, first);
        e->text = t->text;
        return e;
    }
    case TokKind::Number: {
        ++m_i;
        ExprP e = node(Expr::Number, first);
        e->text = t->text;
        return e;
    }
    case TokKind::Bind: {
        ++m_i;
        ExprP e = node(Expr::Bind, first);
        e->text = t->text;
        return e;
    }
    case TokKind::Op:
        if (t->isOp("(")) {
            ++m_i;
            ExprP e;
            if (isWord("SELECT") || isWord("WITH")) {
                e = node(Expr::Subquery, first);
                e->query = query();
            } else {
                // Inside the parentheses a full condition is parsed, so "(a = 1 OR b = 2)" can
                // serve as an operand. A comma after it would make a row of values, and that is
                // refused.
                e = condition();
                if (isOp(","))
                    throw unimplemented(QStringLiteral("a list of values in parentheses"));
            }
            expectOp(")", missingParen());
            if (e->kind == Expr::Subquery)
                return close(e);
            // The parenthesized expression spans its parentheses, for its name.
            ExprP wrapped = std::make_shared<Expr>(*e);
            wrapped->first = first;
            wrapped->last = m_i - 1;
            return wrapped;
        }
        throw missingExpression();
    case TokKind::Word:
    case TokKind::QuotedIdent:
        break;
    }
    if (t->kind == TokKind::Word) {
        if (t->isWord("NULL")) {
            ++m_i;
            return node(Expr::Null, first);
        }
        if (t->isWord("SYSDATE")) {
            ++m_i;
            return node(Expr::Sysdate, first);
        }
        if (t->isWord("ROWNUM")) {
            ++m_i;
            return node(Expr::Rownum, first);
        }
        if (t->isWord("LEVEL")) {
            ++m_i;
            return node(Expr::Level, first);
        }
        if (t->isWord("CASE"))
            return caseExpr();
        // DATE is a literal only when a string follows it; otherwise it goes on to the name path,
        // for example as a column name.
        if (t->isWord("DATE") && peek(1) && peek(1)->kind == TokKind::String) {
            m_i += 2;
            ExprP e = node(Expr::DateLiteral, first);
            e->text = m_t[m_i - 1].text;
            return close(e);
        }
        if (unimplementedWords().contains(t->upper))
            throw unimplemented(t->upper);
        // A reserved word cannot start an expression, as in "SELECT FROM t", so it gives
        // ORA-00936.
        if (reserved().contains(t->upper))
            throw missingExpression();
    }
    // A name: column, qualified column, sequence value or function call.
    QStringList path;
    bool quoted = false;
    // This gathers the dotted parts, so "e.sal" gives [E, SAL]. quoted is reset on each round, so
    // it describes only the last part.
    for (;;) {
        quoted = peek()->kind == TokKind::QuotedIdent;
        path << name();
        // The dot is taken when any word follows it, so a reserved word after a dot fails at once
        // with ORA-00904.
        if (isOp(".") && (isName(1) || (peek(1) && peek(1)->kind == TokKind::Word))) {
            ++m_i;
            if (!isName())
                throw OraError{904, QStringLiteral("invalid identifier")};
            continue;
        }
        break;
    }
    // "s.NEXTVAL" or "s.CURRVAL" becomes a Sequence read. A quoted last part stays a column.
    if (path.size() == 2 && !quoted && (path[1] == QLatin1String("NEXTVAL") || path[1] == QLatin1String("CURRVAL"))) {
        ExprP e = node(Expr::Sequence, first);
        e->path = path;
        return close(e);
    }
    if (isOp("(")) {
        // "col(+)" is recognised by its three tokens, "(", "+" and ")", and is refused with a
        // hint.
        if (isOp("+", 1) && isOp(")", 2))
            throw unimplemented(QStringLiteral("the (+) outer join; use LEFT OUTER JOIN"));
        if (path.size() > 1)
            throw unimplemented(QStringLiteral("package functions (%1)").arg(path.join(QLatin1Char('.'))));
        return functionCall(path.first(), first);
    }
    // Up to three parts are kept as a column path; four or more parts give ORA-00904 with the
    // dotted name.
    if (path.size() > 3)
        throw OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(path.join(QLatin1Char('.')))};
    ExprP e = node(Expr::Column, first);
    e->path = path;
    e->quoted = quoted;
    return close(e);
}

// This is entered with m_i at the opening parenthesis. "COUNT(*)" sets star and has no args, "f()"
// has no args, and otherwise an optional DISTINCT or ALL comes before the comma-separated args.
ExprP Parser::functionCall(const QString& fn, int first)
{
    ExprP e = node(Expr::Function, first);
    e->text = fn;
    ++m_i;  // (
    if (acceptOp("*")) {
        e->star = true;
    } else if (!isOp(")")) {
        if (accept("DISTINCT"))
            e->distinct = true;
        else
            accept("ALL");
        do {
            e->args << expr();
            // TRIM(LEADING .. FROM ..), EXTRACT(.. FROM ..), CAST(.. AS ..)
            if (isWord("FROM") || isWord("AS") || isWord("USING"))
                throw unimplemented(QStringLiteral("%1 with %2").arg(fn, peek()->upper));
        } while (acceptOp(","));
    }
    expectOp(")", missingParen());
    // The analytic and ordered-set clauses come after the closing parenthesis, so they are checked
    // only once the call is complete.
    if (isWord("OVER") || isWord("KEEP") || isWord("WITHIN"))
        throw unimplemented(QStringLiteral("analytic functions (%1 %2)").arg(fn, peek()->upper));
    return close(e);
}

// In a simple CASE the subject is args[0] and hasSubject is set. Then come WHEN/THEN pairs, and
// last the ELSE value if hasElse is set. For example, "CASE x WHEN 1 THEN 'a' ELSE 'b' END" gives
// args [x, 1, 'a', 'b'].
ExprP Parser::caseExpr()
{
    const int first = m_i;
    ++m_i;  // CASE
    ExprP e = node(Expr::Case, first);
    if (!isWord("WHEN")) {
        e->hasSubject = true;
        e->args << expr();
    }
    // At least one WHEN is required, so "CASE END" fails with ORA-00905.
    if (!isWord("WHEN"))
        throw missingKeyword();
    while (accept("WHEN")) {
        // A simple CASE compares values, so each WHEN takes an expression; a searched CASE takes a
        // full condition.
        e->args << (e->hasSubject ? expr() : condition());
        expect("THEN", missingKeyword());
        e->args << expr();
    }
    if (accept("ELSE")) {
        e->hasElse = true;
        e->args << expr();
    }
    expect("END", missingKeyword());
    return close(e);
}

} // namespace headoffice::sql::detail
