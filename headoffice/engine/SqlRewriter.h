#pragma once

// Translates one Oracle statement into SQLite's dialect: database links become
// attached schemas, '' becomes NULL, SYSDATE a literal of the statement's time,
// || a NULL-tolerant concatenation, ROWNUM limits a LIMIT, and a hierarchical
// query (START WITH ... CONNECT BY PRIOR) a recursive common table expression
// whose rows the query's own WHERE then filters.

#include "headoffice/engine/SqlTokens.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <functional>

namespace headoffice::sql {

enum class StatementKind { Query, Dml, Ddl };

struct RewriteContext
{
    std::function<bool(const QString& link)> hasLink;
    std::function<QStringList(const QString& schema, const QString& table)> columnsOf;
    QDateTime now;
};

struct Rewritten
{
    QString sql;
    QSet<QString> links;  // links the statement names, upper case
    QSet<QString> localNames;  // common table expressions the statement defines, upper case
    StatementKind kind = StatementKind::Query;
    bool usesSequence = false;  // moves a sequence (SQL_GET_SEQ, NEXTVAL): it writes
};

// Throws OraError.
Rewritten rewrite(const QList<Token>& tokens, const RewriteContext& ctx);

} // namespace headoffice::sql
