#pragma once

// Rows of a query result that a reader can take over value by value, typed,
// without a QVariant (and a heap string) for each: a driver that holds its
// answer packed offers this as its result's handle(). Any other driver's
// rows are read through QSqlQuery as usual.

#include <QList>
#include <QMetaType>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

// Receives rows value by value, in the order asked for.
class TRowSink
{
public:
    virtual ~TRowSink() = default;
    virtual void startRow() = 0;
    // A NULL of a column of that type.
    virtual void nullValue(QMetaType type) = 0;
    virtual void intValue(qint64 value) = 0;
    virtual void doubleValue(double value) = 0;
    virtual void textValue(const char* utf8, qsizetype size) = 0;
    // Wall-clock fields without a zone; the driver's QVariants have them as local time.
    virtual void dateTimeValue(qint64 julianDay, int msecsOfDay) = 0;
};

class TPackedRows
{
public:
    virtual ~TPackedRows() = default;
    // Hands every row to the sink: startRow(), then the values of `columns`
    // (result column numbers, in that order; -1 or a number out of range
    // gives an untyped NULL). Values read the same as QSqlQuery::value().
    virtual void readRows(const QList<int>& columns, TRowSink& sink) const = 0;
};

Q_DECLARE_METATYPE(const TPackedRows*)

// The packed rows of the query's active result, or null when its driver
// offers none. Valid until the query runs again or is cleared.
inline const TPackedRows* PackedRowsOf(const QSqlQuery& query)
{
    const QSqlResult* result = query.result();
    if (!result || !query.isActive()) {
        return nullptr;
    }
    const QVariant handle = result->handle();
    return handle.metaType() == QMetaType::fromType<const TPackedRows*>() ? handle.value<const TPackedRows*>()
                                                                          : nullptr;
}
