#pragma once

// A result's values as SQLite holds them, and the rows callers of
// Session::execute() get: values made QVariants, text shared between rows
// where a column repeats the row before's (a list sorted by store repeats the
// store's, brand's and vendor's names row after row).

#include "headoffice/engine/Engine.h"

struct sqlite3_stmt;

namespace headoffice {

// Column i of the statement's current row. A DATE column's text in the
// stored form is a date; any other text stays text. Returns the bytes the
// value counts against the session's result limit.
qint64 readValue(sqlite3_stmt* statement, int column, bool dateColumn, ValueRef* value);

// The value as callers of the engine get it: null, qlonglong, double,
// QString, QByteArray or a wall-clock QDateTime.
QVariant toVariant(const ValueRef& value);

class ResultRows : public RowSink
{
public:
    explicit ResultRows(QList<QVariantList>& rows) : m_rows(rows) {}
    void start(const QStringList& columns) override;
    void row(const ValueRef* values, int count) override;

private:
    struct LastText
    {
        QByteArray bytes;
        QString text;
        bool set = false;
    };
    QList<QVariantList>& m_rows;
    QList<LastText> m_last;  // by column
};

} // namespace headoffice
