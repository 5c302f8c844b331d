#include "panels/prefs/RandomTransitionTableView.h"

#include <QHeaderView>

#include "effects/RandomTransitionTable.h"

namespace prasket {

RandomTransitionTableModel::RandomTransitionTableModel(RandomTransitionTable& table, QObject* parent)
    : QAbstractTableModel(parent), _table(table)
{
}

int RandomTransitionTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_table.numberOfRows());
}

int RandomTransitionTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RandomTransitionTableModel::data(const QModelIndex& index, int role) const
{
    const std::vector<RandomTransitionTable::Row> rows = _table.rows();
    if (!index.isValid() || size_t(index.row()) >= rows.size()) return {};
    const RandomTransitionTable::Row& row = rows[size_t(index.row())];
    if (index.column() == kEnabledColumn && role == Qt::CheckStateRole)
        return row.enabled ? Qt::Checked : Qt::Unchecked;
    if (index.column() == kTitleColumn && role == Qt::DisplayRole) return QString::fromStdString(row.title);
    return {};
}

QVariant RandomTransitionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == kEnabledColumn ? QStringLiteral("Use") : QStringLiteral("Transition");
}

Qt::ItemFlags RandomTransitionTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == kEnabledColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool RandomTransitionTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != kEnabledColumn || role != Qt::CheckStateRole) return false;
    if (size_t(index.row()) >= _table.numberOfRows()) return false;
    _table.setEnabled(size_t(index.row()), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void RandomTransitionTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

RandomTransitionTableView::RandomTransitionTableView(RandomTransitionTable& table, QWidget* parent)
    : QTableView(parent), _model(new RandomTransitionTableModel(table, this))
{
    setModel(_model);
    setSelectionMode(QAbstractItemView::NoSelection);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(RandomTransitionTableModel::kEnabledColumn, QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(20);
}

}  // namespace prasket
