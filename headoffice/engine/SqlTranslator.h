#pragma once

// The translator's inner workings, shared by its parts: queries and DML
// (SqlTranslateQuery.cpp), expressions (SqlTranslateExpr.cpp), Oracle's functions (SqlTranslateFunctions.cpp),
// hierarchical queries (SqlHierarchy.cpp), ROWNUM (SqlRownum.cpp).

#include "headoffice/engine/Engine.h"
#include "headoffice/engine/SqlTranslate.h"

#include <QHash>

#include <memory>

namespace headoffice::sql {

// Something a FROM clause makes visible under a qualifier.
struct Source
{
    QString qualifier;  // how Oracle names it: its alias, or the table's name; empty: not by name
    QString sqlRef;     // how the SQL names it
    QList<ColumnInfo> columns;  // names starting "__" are the engine's own and stay hidden
    QSet<QString> ambiguous;    // names a subquery gives twice (ORA-00918 when used)
    QString levelColumn;        // a hierarchy's depth column
};

struct Scope
{
    const Scope* parent = nullptr;
    QList<Source> sources;
    QHash<QString, Source> ctes;  // WITH names defined at this level
    // What ROWNUM, LEVEL and PRIOR read as in the clause being translated;
    // empty: not allowed there.
    QString rownumSql;
    QString levelSql;
    std::function<QString(const QString& column)> priorColumn;  // CONNECT BY: a column of the parent row
    QStringList* priorKeys = nullptr;  // CONNECT BY: the child's columns named by PRIOR
    bool inPrior = false;
    mutable bool outerReference = false;  // a name was found in an enclosing query
    // For the block's ORDER BY: what a grouped or DISTINCT block shows.
    bool grouped = false;
    QStringList groupSql;
    QStringList distinctSql;  // a DISTINCT block's items, rendered
    QStringList itemSql;      // the block's select items, rendered
};

// A rendered expression.
struct R
{
    QString sql;
    Type type = Type::Unknown;
    const Expr* literal = nullptr;  // the String or Number literal it is, for folding
    bool condition = false;         // a truth value (comparison, AND, ...), no value
};

struct QueryOut
{
    QString sql;
    QList<ColumnInfo> columns;
    QSet<QString> ambiguous;
};

QString quoteIdent(const QString& name);
QString typeName(Type t);
OraError unimplementedForm(const QString& what);

inline bool known(Type t)
{
    return t == Type::Number || t == Type::Text || t == Type::Date;
}

inline OraError inconsistent(Type expected, Type got)
{
    return OraError{932, QStringLiteral("inconsistent datatypes: expected %1 got %2").arg(typeName(expected), typeName(got))};
}

inline R make(const QString& sql, Type t)
{
    R r;
    r.sql = sql;
    r.type = t;
    return r;
}

// fn(args...)
inline QString call(const char* fn, const QStringList& args)
{
    return QLatin1String(fn) + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
}

class Translator
{
public:
    Translator(const QList<Token>& tokens, const TranslateContext& ctx) : m_tokens(tokens), m_ctx(ctx) {}

    Translation statement(const Statement& s);

    // Queries (SqlTranslateQuery.cpp)
    QueryOut query(const Query& q, const Scope* parent);

    // Expressions (SqlTranslateExpr.cpp)
    R value(const Expr& e, Scope& s);      // a value; a truth value is refused
    R condition(const Expr& e, Scope& s);  // a truth value
    R coerce(const R& r, Type target);     // Oracle's implicit conversion, or ORA-00932
    void comparable(R& a, R& b);           // both sides of a comparison to one type

private:
    friend struct BlockTranslator;

    R expr(const Expr& e, Scope& s);
    R column(const Expr& e, Scope& s);
    R arithmetic(const Expr& e, Scope& s);
    R caseExpr(const Expr& e, Scope& s);
    R function(const Expr& e, Scope& s);
    R subquery(const Query& q, Scope& s);
    R asNumber(const R& r) { return coerce(r, Type::Number); }

    // Queries
    QueryOut block(const Block& b, const Scope& outer, const QList<OrderItem>* orderBy, bool positionalNames,
                   QString* limit, std::shared_ptr<Scope>* blockScope);
    QString from(const QList<FromItem>& items, Scope& s);
    Source tableSource(const TableRef& t, const Scope& s, QString* sql);
    // A table as the query reads it (TranslateContext::tableSql).
    QString tableText(const TableRef& t) const;
    QString hierarchy(const Block& b, Scope& s);  // SqlHierarchy.cpp
    // The ORDER BY clause of a query whose SQL is *sql (put inside a query of
    // its own when numbers are sorted by columns of a compound query).
    QString orderBy(const QList<OrderItem>& items, const QList<ColumnInfo>& columns, Scope* blockScope, QString* sql);
    // ORA-00979 / ORA-00937 unless e is made of the groups and aggregates.
    void checkGrouped(const Expr& e, Scope& s, const QStringList& groupSql);
    Translation dml(const Statement& st);

    // ROWNUM in WHERE (SqlRownum.cpp): the LIMIT it amounts to when it is a
    // simple bound, else empty.
    QString rownumLimit(const QList<ExprP>& rownumTerms, Scope& s);

    const QList<Token>& m_tokens;
    const TranslateContext& m_ctx;
    Translation m_out;
    int m_generated = 0;  // numbers for the engine's own names
    int m_queries = 0;    // queries translated so far
};

bool isAggregateFunction(const QString& name);
bool containsRownum(const Expr& e);
bool containsAggregate(const Expr& e);

} // namespace headoffice::sql
