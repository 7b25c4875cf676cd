#pragma once

// Translates one Oracle statement into SQLite's dialect: queries and DML are
// parsed (SqlParser.h) and translated with Oracle's meaning (SqlTranslate.h);
// DDL (CREATE TABLE, CREATE INDEX, DROP) passes with Oracle's types, which
// SQLite takes as they are.

#include "headoffice/engine/SqlTokens.h"
#include "headoffice/engine/SqlTranslate.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <functional>

namespace headoffice::sql {

enum class StatementKind { Query, Dml, Ddl };

struct RewriteContext
{
    std::function<bool(const QString& link)> hasLink;
    // The columns of a table with their types (schema "" is head office's);
    // empty when there is no such table.
    std::function<QList<ColumnInfo>(const QString& schema, const QString& table)> columnTypesOf;
    // Without columnTypesOf: the names alone, every type unknown.
    std::function<QStringList(const QString& schema, const QString& table)> columnsOf;
    std::function<Type(const QString& bind)> bindType;  // optional
    std::function<QString(const QString& schema, const QString& table)> tableSql;  // optional, see TranslateContext
};

struct Rewritten
{
    QString sql;
    QSet<QString> links;       // links the statement names, upper case
    QSet<QString> localNames;  // common table expressions the statement defines
    StatementKind kind = StatementKind::Query;
    bool isUpdate = false;      // an UPDATE (a NOT NULL column set to NULL is ORA-01407)
    bool usesSequence = false;  // moves a sequence (SQL_GET_SEQ, NEXTVAL): it writes
    QList<ColumnInfo> columns;  // a query's result columns, typed
};

// Throws OraError.
Rewritten rewrite(const QList<Token>& tokens, const RewriteContext& ctx);

} // namespace headoffice::sql
