#pragma once

// A result's values as SQLite holds them, and the rows callers of
// Session::execute() get: values made QVariants, a text shared between the
// rows of a column that repeats it (a list sorted by store repeats the
// store's, brand's and vendor's names row after row; a state or an
// installer comes back every few rows).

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
    // A column's recent distinct texts: a column of few values (a state,
    // a brand, an installer) makes each of them once, not once a row. Each
    // text has one place, chosen by its bytes, so a lookup is one compare;
    // a text that lands where another is replaces it.
    struct Recent
    {
        quint64 head = 0;  // the first bytes (up to 8), to tell most others apart without a compare call
        qsizetype size = -1;
        QByteArray bytes;
        QString text;
    };
    struct RecentTexts
    {
        static constexpr int Size = 32;  // a power of two
        static_assert((Size & (Size - 1)) == 0);
        Recent values[Size];
    };
    const QString& text(int column, const char* bytes, qsizetype size);

    QList<QVariantList>& m_rows;
    QList<RecentTexts> m_recent;  // by column
    RecentTexts* m_recentData = nullptr;
};

} // namespace headoffice
