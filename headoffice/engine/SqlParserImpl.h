#pragma once

// The parser's inner workings, shared by its two halves: statements, queries
// and FROM clauses (SqlParser.cpp), expressions (SqlParseExpr.cpp).

#include "headoffice/engine/Engine.h"
#include "headoffice/engine/SqlParser.h"

#include <QSet>

namespace headoffice::sql::detail {

inline OraError unimplemented(const QString& what)
{
    return OraError{3001, QStringLiteral("unimplemented feature: %1").arg(what)};
}

inline OraError missingExpression() { return OraError{936, QStringLiteral("missing expression")}; }
inline OraError notEnded() { return OraError{933, QStringLiteral("SQL command not properly ended")}; }
inline OraError missingParen() { return OraError{907, QStringLiteral("missing right parenthesis")}; }
inline OraError missingKeyword() { return OraError{905, QStringLiteral("missing keyword")}; }

// Words that end an expression, a name or an alias.
const QSet<QString>& reserved();
// Oracle's pseudo-columns and functions without arguments the stand-in does not imitate.
const QSet<QString>& unimplementedWords();

constexpr int MaxDepth = 200;

class Parser
{
public:
    Parser(const QList<Token>& t, const std::function<bool(const QString&)>& hasLink) : m_t(t), m_hasLink(hasLink) {}

    Statement statement();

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

    QueryP query();

    Query::Term queryTerm();

    std::shared_ptr<Block> block();

    SelectItem selectItem();

    FromItem fromItem();

    TableRef tableRef(bool allowAlias);

    // @LINK (a name, possibly dotted, written right after the @)
    QString link();

    // ---- DML ----

    Insert insert();

    // A column of a DML statement, possibly qualified by the table or its alias.
    QString columnName();

    Update update();

    Delete remove();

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

    ExprP condition();

    ExprP conjunction();

    ExprP negation();

    ExprP predicate();

    ExprP expr();

    ExprP product();

    ExprP unary();

    ExprP primary();

    ExprP functionCall(const QString& fn, int first);

    ExprP caseExpr();
};

} // namespace headoffice::sql::detail
