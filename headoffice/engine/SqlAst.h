#pragma once

// The syntax tree of one Oracle statement, as the parser reads it and the
// translator turns it into SQLite's dialect. Token positions (first, last)
// are kept where Oracle names a result column after the text written.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace headoffice::sql {

struct Query;
using QueryP = std::shared_ptr<Query>;

struct Expr;
using ExprP = std::shared_ptr<Expr>;

struct Expr
{
    enum Kind {
        String,    // text: the literal as written, quotes included
        Number,    // text: as written
        Null,
        Bind,      // text: the name, upper case
        Column,    // path: [qualifier...,] name (upper case unless quoted); quoted: the last part was quoted
        Function,  // text: the name (upper case); args; distinct; star (COUNT(*))
        Sequence,  // text: the sequence, path.back(): NEXTVAL or CURRVAL
        Sysdate,
        DateLiteral,  // DATE 'YYYY-MM-DD': text holds the literal
        Rownum,
        Level,
        Prior,     // args[0]
        Negate,    // args[0]
        Arith,     // text: + - * /; args[0], args[1]
        Concat,    // args: the operands of a || chain
        Compare,   // text: = <> < > <= >=; args[0], args[1]
        And,       // args
        Or,        // args
        Not,       // args[0]
        IsNull,    // args[0]; negated: IS NOT NULL
        Like,      // args: value, pattern[, escape]; negated
        InList,    // args[0] IN (args[1..]); negated
        InQuery,   // args[0] IN (query); negated
        Between,   // args: value, low, high; negated
        Exists,    // query
        Case,      // args: [subject,] when, then, when, then, ..., [else]; hasSubject, hasElse
        Subquery,  // query (a scalar subquery)
    };
    Kind kind = Null;
    QString text;
    QStringList path;
    bool quoted = false;
    QList<ExprP> args;
    QueryP query;
    bool negated = false;
    bool distinct = false;
    bool star = false;
    bool hasSubject = false;
    bool hasElse = false;
    int first = 0;  // token range [first, last]
    int last = 0;
};

struct TableRef
{
    enum Kind { Table, Subquery };
    Kind kind = Table;
    QString schema;  // a database link; empty for head office
    QString name;    // upper case unless quoted
    QString alias;   // upper case unless quoted; empty when none was given
    QueryP query;
    int first = 0;
};

struct Join
{
    QString type;  // "INNER", "LEFT", "RIGHT", "FULL", "CROSS"
    TableRef table;
    ExprP on;
    QStringList using_;
};

struct FromItem
{
    TableRef table;
    QList<Join> joins;
};

struct SelectItem
{
    ExprP expr;           // null for * and qualifier.*
    bool star = false;
    QString starQualifier;  // qualifier.* ; empty for a bare *
    QString alias;
    bool aliasQuoted = false;
    int first = 0;
    int last = 0;
};

struct Block
{
    bool distinct = false;
    QList<SelectItem> items;
    QList<FromItem> from;
    ExprP where;
    ExprP startWith;
    ExprP connectBy;
    bool nocycle = false;
    QList<ExprP> groupBy;
    ExprP having;
};

struct OrderItem
{
    ExprP expr;
    bool desc = false;
    int nulls = 0;  // 0 Oracle's default, 1 NULLS FIRST, 2 NULLS LAST
};

struct Cte
{
    QString name;
    QStringList columns;
    QueryP query;
};

// A query: blocks joined by set operators, or one parenthesized query as a
// term; ORDER BY applies to the whole.
struct Query
{
    struct Term
    {
        std::shared_ptr<Block> block;  // or
        QueryP nested;                 // a parenthesized query
    };
    QList<Cte> with;
    QList<Term> terms;
    QStringList operators;  // between terms: "UNION", "UNION ALL", "INTERSECT", "MINUS"
    QList<OrderItem> orderBy;
};

struct Insert
{
    TableRef table;
    QStringList columns;  // empty: every column in order
    QList<ExprP> values;
    QueryP query;         // INSERT ... SELECT
};

struct Update
{
    TableRef table;
    QList<QPair<QString, ExprP>> sets;
    ExprP where;
};

struct Delete
{
    TableRef table;
    ExprP where;
};

struct Statement
{
    enum Kind { Select, InsertInto, UpdateTable, DeleteFrom };
    Kind kind = Select;
    QueryP query;
    Insert insert;
    Update update;
    Delete del;
};

} // namespace headoffice::sql
