/*
 * Turns a token list into a Statement by recursive descent. statement() picks the form from the
 * first token and hands off to query, insert, update or remove; the query side goes down through
 * queryTerm, block, selectItem, fromItem and tableRef, and passes every expression to the
 * expression half of the Parser. One Parser keeps a reference to the tokens and the link callback,
 * a cursor m_i and a nesting counter, so it parses a single statement starting at token zero. An
 * Oracle form that is not imitated fails with ORA-03001 as soon as it is seen. oracleColumnName
 * later rebuilds the name of an unaliased item from the token span that parsing recorded.
 */
#include "headoffice/engine/SqlParser.h"

#include "headoffice/engine/SqlParserImpl.h"

namespace headoffice::sql {

namespace detail {

// The set is built once, by the lambda, on first use. A word in it is never taken as a name or
// alias, because isName refuses it; that is why "SELECT a FROM t WHERE x = 1" does not read WHERE
// as the alias of t.
const QSet<QString>& reserved()
{
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char* s : {"ALL", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASE", "CHECK", "CONNECT", "CREATE",
                              "CROSS", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "ESCAPE", "EXISTS", "FETCH",
                              "FOR", "FROM", "FULL", "GROUP", "HAVING", "IN", "INNER", "INSERT", "INTERSECT", "INTO", "IS",
                              "JOIN", "LEFT", "LIKE", "MINUS", "NATURAL", "NOCYCLE", "NOT", "NULL", "NULLS", "OFFSET",
                              "ON", "OR", "ORDER", "OUTER", "PRIOR", "RETURNING", "RIGHT", "SELECT", "SET", "SOME",
                              "START", "THEN", "UNION", "UNIQUE", "UPDATE", "USING", "VALUES", "WHEN", "WHERE", "WITH"})
            w.insert(QLatin1String(s));
        return w;
    }();
    return words;
}

Statement Parser::statement()
{
    Statement s;
    // A leading parenthesis also starts a query, e.g. "(SELECT 1 FROM dual) UNION SELECT 2 FROM
    // dual"; queryTerm takes care of the parenthesis.
    if (isWord("SELECT") || isWord("WITH") || isOp("(")) {
        s.kind = Statement::Select;
        s.query = query();
    } else if (isWord("INSERT")) {
        s.kind = Statement::InsertInto;
        s.insert = insert();
    } else if (isWord("UPDATE")) {
        s.kind = Statement::UpdateTable;
        s.update = update();
    } else if (isWord("DELETE")) {
        s.kind = Statement::DeleteFrom;
        s.del = remove();
    } else {
        throw OraError{900, QStringLiteral("invalid SQL statement")};
    }
    // Every token must be used. A leftover semicolon gets ORA-00911, and any other leftover token
    // gets ORA-00933.
    if (m_i < m_t.size())
        throw isOp(";") ? OraError{911, QStringLiteral("invalid character")} : notEnded();
    return s;
}

// The WITH list comes first, then the set-operation terms, then one ORDER BY for the whole query.
// The operators have no precedence among themselves: operators[i] joins terms[i] and terms[i+1],
// so the query always has one more term than it has operators. Deeper limits how deep subqueries
// can nest.
QueryP Parser::query()
{
    Deeper d(m_depth);
    auto q = std::make_shared<Query>();
    if (accept("WITH")) {
        do {
            Cte c;
            c.name = name();
            if (acceptOp("(")) {
                do
                    c.columns << name();
                while (acceptOp(","));
                expectOp(")", missingParen());
            }
            expect("AS", missingKeyword());
            expectOp("(", OraError{906, QStringLiteral("missing left parenthesis")});
            c.query = query();
            expectOp(")", missingParen());
            q->with << c;
        } while (acceptOp(","));
    }
    q->terms << queryTerm();
    for (;;) {
        QString op;
        if (accept("UNION"))
            op = accept("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION");
        else if (accept("INTERSECT"))
            op = QStringLiteral("INTERSECT");
        else if (accept("MINUS"))
            op = QStringLiteral("MINUS");
        else
            break;
        q->operators << op;
        q->terms << queryTerm();
    }
    // ORDER BY belongs to the whole query and not to its last block, because block() has no ORDER
    // clause and stops in front of it. In nulls, 0 means not written, 1 means FIRST and 2 means
    // LAST.
    if (isWord("ORDER") && isWord("BY", 1)) {
        m_i += 2;
        if (accept("SIBLINGS"))
            throw unimplemented(QStringLiteral("ORDER SIBLINGS BY"));
        do {
            OrderItem o;
            o.expr = expr();
            if (accept("DESC"))
                o.desc = true;
            else
                accept("ASC");
            if (accept("NULLS")) {
                if (accept("FIRST"))
                    o.nulls = 1;
                else if (accept("LAST"))
                    o.nulls = 2;
                else
                    throw missingKeyword();
            }
            q->orderBy << o;
        } while (acceptOp(","));
    }
    // These clauses after a query are refused by name, so the error says what was written and is
    // not a bare ORA-00933.
    if (isWord("FOR") || isWord("FETCH") || isWord("OFFSET"))
        throw unimplemented(QStringLiteral("%1 after a query").arg(peek()->upper));
    return q;
}

// A parenthesized term holds a full nested query, so "(A UNION B) MINUS C" keeps its grouping.
Query::Term Parser::queryTerm()
{
    Query::Term t;
    if (isOp("(")) {
        ++m_i;
        t.nested = query();
        expectOp(")", missingParen());
        return t;
    }
    if (!isWord("SELECT"))
        throw OraError{928, QStringLiteral("missing SELECT keyword")};
    t.block = block();
    return t;
}

// After FROM and WHERE, the clauses START WITH, CONNECT BY, GROUP BY and HAVING may come in any
// order. The loop takes a clause only while its field is still empty, so a repeated clause ends
// the loop and its tokens are left for the caller. This lets "CONNECT BY ... START WITH ..." parse
// just as the reverse order does.
std::shared_ptr<Block> Parser::block()
{
    auto b = std::make_shared<Block>();
    expect("SELECT", OraError{928, QStringLiteral("missing SELECT keyword")});
    if (accept("DISTINCT") || accept("UNIQUE"))
        b->distinct = true;
    else
        accept("ALL");
    do
        b->items << selectItem();
    while (acceptOp(","));
    if (!accept("FROM"))
        throw OraError{923, QStringLiteral("FROM keyword not found where expected")};
    do
        b->from << fromItem();
    while (acceptOp(","));
    if (accept("WHERE"))
        b->where = condition();
    for (;;) {
        if (isWord("START") && isWord("WITH", 1) && !b->startWith) {
            m_i += 2;
            b->startWith = condition();
        } else if (isWord("CONNECT") && isWord("BY", 1) && !b->connectBy) {
            m_i += 2;
            // NOCYCLE is recognised only directly after CONNECT BY, before the condition begins.
            b->nocycle = accept("NOCYCLE");
            b->connectBy = condition();
        } else if (isWord("GROUP") && isWord("BY", 1) && b->groupBy.isEmpty()) {
            m_i += 2;
            if (isWord("ROLLUP") || isWord("CUBE") || isWord("GROUPING"))
                throw unimplemented(QStringLiteral("GROUP BY %1").arg(peek()->upper));
            do
                b->groupBy << expr();
            while (acceptOp(","));
        } else if (isWord("HAVING") && !b->having) {
            ++m_i;
            b->having = condition();
        } else {
            break;
        }
    }
    // A START WITH clause without CONNECT BY fails with ORA-00905.
    if (b->startWith && !b->connectBy)
        throw missingKeyword();
    return b;
}

// The token span first..last is stored so that oracleColumnName can name an item that has no
// alias.
SelectItem Parser::selectItem()
{
    SelectItem item;
    item.first = m_i;
    if (acceptOp("*")) {
        item.star = true;
        item.last = m_i - 1;
        return item;
    }
    // qualifier.* (the last name before .* is the qualifier)
    int k = 0;
    // This looks ahead over "name . name . ... *" without moving m_i, and k counts tokens in
    // name-dot pairs. For "e.*", k is 2 and the qualifier is the token at m_i; for "s.e.*", k is 4
    // and the form is refused as a schema prefix. A quoted qualifier keeps its case without the
    // quotes, and a plain one is stored in upper case.
    while (isName(k) && isOp(".", k + 1))
        k += 2;
    if (k > 0 && isOp("*", k)) {
        item.star = true;
        item.starQualifier = m_t[m_i + k - 2].kind == TokKind::QuotedIdent
            ? m_t[m_i + k - 2].text.mid(1, m_t[m_i + k - 2].text.size() - 2)
            : m_t[m_i + k - 2].upper;
        if (k > 2)
            throw unimplemented(QStringLiteral("a schema name before a table"));
        m_i += k + 1;
        item.last = m_i - 1;
        return item;
    }
    item.expr = expr();
    item.last = m_i - 1;
    // After AS the alias must be a name, so "SELECT a AS FROM t" fails with ORA-00923. Without AS,
    // any name that follows becomes the alias.
    if (accept("AS")) {
        if (!isName())
            throw OraError{923, QStringLiteral("FROM keyword not found where expected")};
        item.aliasQuoted = peek()->kind == TokKind::QuotedIdent;
        item.alias = name();
    } else if (isName()) {
        item.aliasQuoted = peek()->kind == TokKind::QuotedIdent;
        item.alias = name();
    }
    return item;
}

// A FROM item is a table followed by joins, chained from left to right. Every join other than
// CROSS must carry ON or USING, or it fails with ORA-00905.
FromItem Parser::fromItem()
{
    FromItem f;
    f.table = tableRef(true);
    for (;;) {
        Join j;
        if (accept("JOIN")) {
            j.type = QStringLiteral("INNER");
        } else if (isWord("INNER") && isWord("JOIN", 1)) {
            m_i += 2;
            j.type = QStringLiteral("INNER");
        } else if (isWord("LEFT") || isWord("RIGHT") || isWord("FULL")) {
            j.type = peek()->upper;
            ++m_i;
            accept("OUTER");
            expect("JOIN", missingKeyword());
        } else if (isWord("CROSS") && isWord("JOIN", 1)) {
            m_i += 2;
            j.type = QStringLiteral("CROSS");
        } else if (isWord("NATURAL")) {
            throw unimplemented(QStringLiteral("NATURAL JOIN"));
        } else {
            break;
        }
        j.table = tableRef(true);
        if (j.type != QLatin1String("CROSS")) {
            if (accept("ON")) {
                j.on = condition();
            } else if (accept("USING")) {
                expectOp("(", OraError{906, QStringLiteral("missing left parenthesis")});
                do
                    j.using_ << name();
                while (acceptOp(","));
                expectOp(")", missingParen());
            } else {
                throw missingKeyword();
            }
        }
        f.joins << j;
    }
    return f;
}

// A table reference is either a parenthesized query or a name with an optional @link, which is
// stored in schema. An alias follows with no AS, as in "emp e". A dotted name such as "s.t" is
// refused as a schema prefix.
TableRef Parser::tableRef(bool allowAlias)
{
    TableRef r;
    r.first = m_i;
    if (acceptOp("(")) {
        r.kind = TableRef::Subquery;
        r.query = query();
        expectOp(")", missingParen());
    } else {
        if (!isName())
            throw OraError{903, QStringLiteral("invalid table name")};
        r.name = name();
        if (isOp(".") && isName(1))
            throw unimplemented(QStringLiteral("a schema name before a table"));
        if (isOp("@"))
            r.schema = link();
    }
    if (allowAlias && isName())
        r.alias = name();
    return r;
}

// @LINK (a name, possibly dotted, written right after the @)
QString Parser::link()
{
    ++m_i;  // @
    if (!(peek() && peek()->kind == TokKind::Word && !peek()->spaceBefore))
        throw OraError{2019, QStringLiteral("connection description for remote database not found")};
    QString n = m_t[m_i++].upper;
    while (isOp(".") && !peek()->spaceBefore && peek(1) && peek(1)->kind == TokKind::Word && !peek(1)->spaceBefore) {
        n += QLatin1Char('.') + m_t[m_i + 1].upper;
        m_i += 2;
    }
    if (!m_hasLink(n))
        throw OraError{2019, QStringLiteral("connection description for remote database not found")};
    return n;
}

Insert Parser::insert()
{
    Insert ins;
    ++m_i;  // INSERT
    expect("INTO", OraError{925, QStringLiteral("missing INTO keyword")});
    ins.table = tableRef(true);
    if (ins.table.kind != TableRef::Table)
        throw unimplemented(QStringLiteral("INSERT into a subquery"));
    // If "(" is followed by SELECT or WITH, it opens the source query, as in "INSERT INTO t
    // (SELECT ...)", and is not a column list.
    if (isOp("(") && !(isWord("SELECT", 1) || isWord("WITH", 1))) {
        ++m_i;
        do
            ins.columns << columnName();
        while (acceptOp(","));
        expectOp(")", missingParen());
    }
    if (accept("VALUES")) {
        expectOp("(", OraError{906, QStringLiteral("missing left parenthesis")});
        do
            ins.values << expr();
        while (acceptOp(","));
        expectOp(")", missingParen());
    } else if (isWord("SELECT") || isWord("WITH") || isOp("(")) {
        ins.query = query();
    } else {
        throw OraError{926, QStringLiteral("missing VALUES keyword")};
    }
    if (isWord("RETURNING"))
        throw unimplemented(QStringLiteral("RETURNING"));
    return ins;
}

// A column of a DML statement, possibly qualified by the table or its alias.
QString Parser::columnName()
{
    // Only the last part is kept: "e.sal" and "sal" both give SAL.
    QString n = name();
    while (acceptOp("."))
        n = name();
    return n;
}

// Each assignment becomes a (column, expression) pair, kept in written order. A parenthesized list
// of columns on the left is refused.
Update Parser::update()
{
    Update up;
    ++m_i;  // UPDATE
    up.table = tableRef(true);
    if (up.table.kind != TableRef::Table)
        throw unimplemented(QStringLiteral("UPDATE of a subquery"));
    expect("SET", OraError{971, QStringLiteral("missing SET keyword")});
    do {
        if (isOp("("))
            throw unimplemented(QStringLiteral("SET (columns) = (subquery)"));
        const QString column = columnName();
        expectOp("=", OraError{927, QStringLiteral("missing equal sign")});
        up.sets << qMakePair(column, expr());
    } while (acceptOp(","));
    if (accept("WHERE"))
        up.where = condition();
    if (isWord("RETURNING"))
        throw unimplemented(QStringLiteral("RETURNING"));
    return up;
}

Delete Parser::remove()
{
    Delete del;
    ++m_i;  // DELETE
    // FROM is optional, as Oracle accepts "DELETE t WHERE ...".
    accept("FROM");
    del.table = tableRef(true);
    if (del.table.kind != TableRef::Table)
        throw unimplemented(QStringLiteral("DELETE from a subquery"));
    if (accept("WHERE"))
        del.where = condition();
    if (isWord("RETURNING"))
        throw unimplemented(QStringLiteral("RETURNING"));
    return del;
}

} // namespace detail

// The Parser holds references to tokens and hasLink. Both outlive p here, since p lives only for
// this call.
Statement parseStatement(const QList<Token>& tokens, const std::function<bool(const QString&)>& hasLink)
{
    detail::Parser p(tokens, hasLink);
    return p.statement();
}

// Goes through the tokens from first to last, clamped to the list. A bind is written as ":" plus
// its text, a quoted identifier keeps its text as it is, and every other token is upper-cased.
// Then all spaces, tabs and line breaks are removed from the result, including any that sit inside
// string literals. For example, "sum ( x )" gives "SUM(X)".
QString oracleColumnName(const QList<Token>& tokens, int first, int last)
{
    QString name;
    for (int i = first; i <= last && i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == TokKind::Bind)
            name += QLatin1Char(':') + t.text;
        else if (t.kind == TokKind::QuotedIdent)
            name += t.text;
        else
            name += asciiUpper(t.text);
    }
    name.remove(QLatin1Char(' '));
    name.remove(QLatin1Char('\t'));
    name.remove(QLatin1Char('\n'));
    name.remove(QLatin1Char('\r'));
    return name;
}

} // namespace headoffice::sql
