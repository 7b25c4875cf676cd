#include "headoffice/engine/SqlParser.h"

#include "headoffice/engine/Engine.h"

#include <QSet>

namespace headoffice::sql {

namespace {

OraError unimplemented(const QString& what)
{
    return OraError{3001, QStringLiteral("unimplemented feature: %1").arg(what)};
}

OraError missingExpression() { return OraError{936, QStringLiteral("missing expression")}; }
OraError notEnded() { return OraError{933, QStringLiteral("SQL command not properly ended")}; }
OraError missingParen() { return OraError{907, QStringLiteral("missing right parenthesis")}; }
OraError missingKeyword() { return OraError{905, QStringLiteral("missing keyword")}; }

// Words that end an expression, a name or an alias.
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

// Oracle's pseudo-columns and functions without arguments the stand-in does not imitate.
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

constexpr int MaxDepth = 200;

class Parser
{
public:
    Parser(const QList<Token>& t, const std::function<bool(const QString&)>& hasLink) : m_t(t), m_hasLink(hasLink) {}

    Statement statement()
    {
        Statement s;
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
        if (m_i < m_t.size())
            throw isOp(";") ? OraError{911, QStringLiteral("invalid character")} : notEnded();
        return s;
    }

private:
    const QList<Token>& m_t;
    const std::function<bool(const QString&)>& m_hasLink;
    int m_i = 0;
    int m_depth = 0;

    struct Deeper
    {
        int& depth;
        explicit Deeper(int& d) : depth(d)
        {
            if (++depth > MaxDepth)
                throw unimplemented(QStringLiteral("nesting deeper than %1 levels").arg(MaxDepth));
        }
        ~Deeper() { --depth; }
    };

    bool atEnd() const { return m_i >= m_t.size(); }
    const Token* peek(int k = 0) const { return m_i + k < m_t.size() ? &m_t[m_i + k] : nullptr; }
    bool isWord(const char* w, int k = 0) const { return peek(k) && peek(k)->isWord(w); }
    bool isOp(const char* o, int k = 0) const { return peek(k) && peek(k)->isOp(o); }
    bool accept(const char* w)
    {
        if (isWord(w)) {
            ++m_i;
            return true;
        }
        return false;
    }
    bool acceptOp(const char* o)
    {
        if (isOp(o)) {
            ++m_i;
            return true;
        }
        return false;
    }
    void expectOp(const char* o, const OraError& e)
    {
        if (!acceptOp(o))
            throw e;
    }
    void expect(const char* w, const OraError& e)
    {
        if (!accept(w))
            throw e;
    }

    // An identifier: a word that is no reserved word, or a quoted name.
    bool isName(int k = 0) const
    {
        const Token* t = peek(k);
        return t && (t->kind == TokKind::QuotedIdent || (t->kind == TokKind::Word && !reserved().contains(t->upper)));
    }
    QString name()
    {
        if (!isName())
            throw OraError{904, QStringLiteral("invalid identifier")};
        const Token& t = m_t[m_i++];
        return t.kind == TokKind::QuotedIdent ? t.text.mid(1, t.text.size() - 2) : t.upper;
    }

    // ---- queries ----

    QueryP query()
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
        if (isWord("FOR") || isWord("FETCH") || isWord("OFFSET"))
            throw unimplemented(QStringLiteral("%1 after a query").arg(peek()->upper));
        return q;
    }

    Query::Term queryTerm()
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

    std::shared_ptr<Block> block()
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
        if (b->startWith && !b->connectBy)
            throw missingKeyword();
        return b;
    }

    SelectItem selectItem()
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

    FromItem fromItem()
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

    TableRef tableRef(bool allowAlias)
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
    QString link()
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

    // ---- DML ----

    Insert insert()
    {
        Insert ins;
        ++m_i;  // INSERT
        expect("INTO", OraError{925, QStringLiteral("missing INTO keyword")});
        ins.table = tableRef(true);
        if (ins.table.kind != TableRef::Table)
            throw unimplemented(QStringLiteral("INSERT into a subquery"));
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
    QString columnName()
    {
        QString n = name();
        while (acceptOp("."))
            n = name();
        return n;
    }

    Update update()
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

    Delete remove()
    {
        Delete del;
        ++m_i;  // DELETE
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

    // ---- expressions ----

    ExprP node(Expr::Kind kind, int first)
    {
        auto e = std::make_shared<Expr>();
        e->kind = kind;
        e->first = first;
        e->last = first;
        return e;
    }
    ExprP close(ExprP e)
    {
        e->last = m_i - 1;
        return e;
    }

    ExprP condition()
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

    ExprP conjunction()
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

    ExprP negation()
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

    ExprP predicate()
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
            if (e->text == QLatin1String("!=") || e->text == QLatin1String("^="))
                e->text = QStringLiteral("<>");
            e->args << left << expr();
            return close(e);
        }
        const bool negated = accept("NOT");
        if (accept("IN")) {
            expectOp("(", OraError{906, QStringLiteral("missing left parenthesis")});
            ExprP e;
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
            expect("AND", missingKeyword());
            e->args << expr();
            e->negated = negated;
            return close(e);
        }
        if (accept("LIKE")) {
            ExprP e = node(Expr::Like, first);
            e->args << left << expr();
            if (accept("ESCAPE"))
                e->args << expr();
            e->negated = negated;
            return close(e);
        }
        if (negated)
            throw missingKeyword();
        if (accept("IS")) {
            ExprP e = node(Expr::IsNull, first);
            e->negated = accept("NOT");
            expect("NULL", missingKeyword());
            e->args << left;
            return close(e);
        }
        return left;
    }

    ExprP expr()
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

    ExprP product()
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

    ExprP unary()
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

    ExprP primary()
    {
        const int first = m_i;
        const Token* t = peek();
        if (!t)
            throw missingExpression();
        switch (t->kind) {
        case TokKind::String: {
            ++m_i;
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
            if (t->isWord("DATE") && peek(1) && peek(1)->kind == TokKind::String) {
                m_i += 2;
                ExprP e = node(Expr::DateLiteral, first);
                e->text = m_t[m_i - 1].text;
                return close(e);
            }
            if (unimplementedWords().contains(t->upper))
                throw unimplemented(t->upper);
            if (reserved().contains(t->upper))
                throw missingExpression();
        }
        // A name: column, qualified column, sequence value or function call.
        QStringList path;
        bool quoted = false;
        for (;;) {
            quoted = peek()->kind == TokKind::QuotedIdent;
            path << name();
            if (isOp(".") && (isName(1) || (peek(1) && peek(1)->kind == TokKind::Word))) {
                ++m_i;
                if (!isName())
                    throw OraError{904, QStringLiteral("invalid identifier")};
                continue;
            }
            break;
        }
        if (path.size() == 2 && !quoted && (path[1] == QLatin1String("NEXTVAL") || path[1] == QLatin1String("CURRVAL"))) {
            ExprP e = node(Expr::Sequence, first);
            e->path = path;
            return close(e);
        }
        if (isOp("(")) {
            if (isOp("+", 1) && isOp(")", 2))
                throw unimplemented(QStringLiteral("the (+) outer join; use LEFT OUTER JOIN"));
            if (path.size() > 1)
                throw unimplemented(QStringLiteral("package functions (%1)").arg(path.join(QLatin1Char('.'))));
            return functionCall(path.first(), first);
        }
        if (path.size() > 3)
            throw OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(path.join(QLatin1Char('.')))};
        ExprP e = node(Expr::Column, first);
        e->path = path;
        e->quoted = quoted;
        return close(e);
    }

    ExprP functionCall(const QString& fn, int first)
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
        if (isWord("OVER") || isWord("KEEP") || isWord("WITHIN"))
            throw unimplemented(QStringLiteral("analytic functions (%1 %2)").arg(fn, peek()->upper));
        return close(e);
    }

    ExprP caseExpr()
    {
        const int first = m_i;
        ++m_i;  // CASE
        ExprP e = node(Expr::Case, first);
        if (!isWord("WHEN")) {
            e->hasSubject = true;
            e->args << expr();
        }
        if (!isWord("WHEN"))
            throw missingKeyword();
        while (accept("WHEN")) {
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
};

} // namespace

Statement parseStatement(const QList<Token>& tokens, const std::function<bool(const QString&)>& hasLink)
{
    Parser p(tokens, hasLink);
    return p.statement();
}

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
