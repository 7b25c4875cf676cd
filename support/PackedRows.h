#pragma once

// Rows of a query result that a reader can keep after the query is gone, each
// value decoded only when it is read: a driver that holds its answer packed
// offers them as its result's handle(), so a list of ten thousand rows costs
// no QVariant per value to take over. Any other driver's rows are read through
// QSqlQuery as usual.

#include <QMetaType>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <memory>

class TPackedRows
{
public:
    virtual ~TPackedRows() = default;
    virtual int rowCount() const = 0;
    // A column of a row, as QSqlQuery::value() gives it (a NULL typed by its
    // column); invalid when either is out of range.
    virtual QVariant value(int row, int column) const = 0;
};

using TPackedRowsPtr = std::shared_ptr<const TPackedRows>;
Q_DECLARE_METATYPE(TPackedRowsPtr)

// The rows of the query's active result, if its driver offers them packed.
inline TPackedRowsPtr PackedRowsOf(const QSqlQuery& query)
{
    const QSqlResult* result = query.result();
    if (!result || !query.isActive() || !query.isSelect()) {
        return nullptr;
    }
    const QVariant handle = result->handle();
    return handle.metaType() == QMetaType::fromType<TPackedRowsPtr>() ? handle.value<TPackedRowsPtr>() : nullptr;
}
