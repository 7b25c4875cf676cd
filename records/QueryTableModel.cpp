/*
 * Presents a TOraQuery as a read-only table for a QTableView and keeps the view's current row and
 * the query's cursor in step in both directions. The query's opened signal resets the model and
 * maps the grid's field names to field indexes again. currentChanged moves the view's selection,
 * and a row the user picks in the view moves the query through setRecNo. bindView must run before
 * the view can follow the query, and m_syncing stops a selection change made on the query's behalf
 * from being sent back to it.
 */
#include "records/QueryTableModel.h"

#include "records/OraQuery.h"
#include "support/MessageBox.h"

#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

TQueryTableModel::TQueryTableModel(const QString& name, TOraQuery* query, const QList<TGridColumn>& columns,
                                   QObject* parent)
    : QAbstractTableModel(parent)
    , m_query(query)
    , m_columns(columns)
{
    setObjectName(name);
    connect(query, &TOraQuery::opened, this, [this] {
        beginResetModel();
        mapColumns();
        endResetModel();
        syncViewToQuery();
    });
    connect(query, &TOraQuery::closed, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(query, &TOraQuery::currentChanged, this, [this] { syncViewToQuery(); });
    mapColumns();
}

void TQueryTableModel::mapColumns()
{
    m_fields.clear();
    for (const TGridColumn& c : m_columns) {
        // A name the query does not expose maps to -1, which value() answers with null, so that
        // column shows empty.
        m_fields << m_query->fieldIndex(c.field);
    }
}

int TQueryTableModel::rowCount(const QModelIndex& parent) const
{
    // RecordCount() is -1 while the query is closed; that reads as zero rows.
    return parent.isValid() ? 0 : qMax(0, m_query->RecordCount());
}

int TQueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TQueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size()) {
        return {};
    }
    const TGridColumn& c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return OraValueText(m_query->value(index.row(), m_fields.value(index.column(), -1)));
    case Qt::TextAlignmentRole:
        return int(c.alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TQueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[section].header;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    default:
        return {};
    }
}

Qt::ItemFlags TQueryTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

void TQueryTableModel::bindView(QTableView* view)
{
    m_view = view;
    view->setModel(this);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSortingEnabled(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView* header = view->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setHighlightSections(false);
    for (int i = 0; i < m_columns.size(); ++i) {
        view->setColumnWidth(i, m_columns[i].width);
    }
    // Connected after setModel, since setting a model gives the view a new selection model.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_syncing || !current.isValid()) {
                    return;
                }
                // A move is the installer's event: an error ends it here.
                try {
                    m_query->setRecNo(current.row());
                } catch (const std::exception& e) {
                    if (!IsConnectionLost(e)) {
                        TMessageBox::show(m_view ? m_view->window() : nullptr, ErrorText(e), 1);
                    }
                }
            });
}

void TQueryTableModel::syncViewToQuery()
{
    if (!m_view || !m_view->selectionModel()) {
        return;
    }
    const int row = m_query->RecNo();
    if (row < 0) {
        return;
    }
    // setCurrentIndex fires currentRowChanged, which without this flag would call setRecNo back on
    // the query.
    m_syncing = true;
    // Keeps the column the user was in; with no current index column() is -1, so column 0 is used.
    const QModelIndex idx = index(row, qMax(0, m_view->currentIndex().column()));
    m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}
