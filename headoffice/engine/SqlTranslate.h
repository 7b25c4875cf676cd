#pragma once

// Turns a parsed Oracle statement into SQLite's dialect with Oracle's meaning:
// every name is resolved (ORA-00904, ORA-00918 as Oracle raises them), every
// expression typed (number, text, date), and where the types call for it the
// SQL says so: date arithmetic in days, text compared with a number turned
// into a number (ORA-01722 when it is none), text compared with a date turned
// into a date, result columns named and typed as Oracle's would be. What has
// no faithful translation is refused with ORA-03001 naming the form.

#include "headoffice/engine/SqlAst.h"
#include "headoffice/engine/SqlTokens.h"

#include <QDateTime>
#include <QSet>

#include <functional>

namespace headoffice::sql {

enum class Type { Unknown, Null, Number, Text, Date };

// The type Oracle gives a column declared so (VARCHAR2(n), NUMBER, DATE, ...).
Type typeOfDeclaration(const QString& declared);

struct ColumnInfo
{
    QString name;
    Type type = Type::Unknown;
};

struct TranslateContext
{
    // The columns of a table: schema "" is head office's (or a temporary
    // table); empty when there is no such table.
    std::function<QList<ColumnInfo>(const QString& schema, const QString& table)> columnsOf;
    // The type of a bind's value (Unknown when the statement's binds lack it).
    std::function<Type(const QString& name)> bindType;
    // Optional: what a query reads in place of a table (schema "" is head
    // office's), or "" for the table itself. A transaction's query of tables
    // it changed reads them with its changes laid over (Transaction.cpp).
    std::function<QString(const QString& schema, const QString& table)> tableSql;
};

struct Translation
{
    QString sql;
    QSet<QString> links;       // links the statement names
    QSet<QString> localNames;  // common table expressions it defines
    bool usesSequence = false;
    QList<ColumnInfo> columns; // the result's columns (queries)
};

// Throws OraError.
Translation translate(const Statement& statement, const QList<Token>& tokens, const TranslateContext& ctx);

} // namespace headoffice::sql
