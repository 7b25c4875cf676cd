#pragma once

#include "records/QueryTableModel.h"

#include <QList>
#include <QStringList>

// The installation record: the columns the record query exposes (in the order
// the statement declares them; the store's CREATE_DATE follows the slot's and is
// exposed as CREATE_DATE_1) and the twelve columns of the record grid.
namespace RecordColumns {
QStringList PersistentFields();
QList<TGridColumn> GridColumns();
} // namespace RecordColumns
