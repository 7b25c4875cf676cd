#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <QString>

class TOraQuery;

// One grid column bound to a query field.
struct TGridColumn
{
    QString field;
    QString header;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignCenter;
};

// A read-only table model over the rows a TOraQuery fetched, in the query's
// order; the data source of a grid. bindView() makes the view follow the query's
// current row and the query follow the view's, so a move in the grid is a move
// of the query's cursor (and fires its data change).
class TQueryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    TQueryTableModel(const QString& name, TOraQuery* query, const QList<TGridColumn>& columns,
                     QObject* parent = nullptr);

    TOraQuery* query() const { return m_query; }
    const QList<TGridColumn>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Sets the view's model, column widths and header look, and links the
    // current rows. A database error raised by a move is shown to the installer.
    void bindView(QTableView* view);

private:
    void syncViewToQuery();
    // Each grid column's field in the query's rows, found once a list opens.
    void mapColumns();

    TOraQuery* m_query;
    QList<TGridColumn> m_columns;
    QList<int> m_fields;
    QPointer<QTableView> m_view;
    bool m_syncing = false;
};
