/*
 * Maps a flat two-column list onto Qt's model interface and leaves the content to the virtual
 * methods of a subclass. Reads go from data to enabledAt or titleAt; a tick goes from setData to
 * setEnabledAt, and views are notified only if that returns true. No rows are cached, but a list
 * changed from outside needs a reload before the views follow.
 */
#include "panels/prefs/CheckedTitleTable.h"

#include <QHeaderView>

namespace prasket {

CheckedTitleTableModel::CheckedTitleTableModel(QString checkHeader, QString titleHeader, QObject* parent)
    : QAbstractTableModel(parent), _checkHeader(std::move(checkHeader)), _titleHeader(std::move(titleHeader))
{
}

int CheckedTitleTableModel::rowCount(const QModelIndex& parent) const
{
    // Qt passes a valid parent to ask for the children of a row; a flat table must answer 0.
    return parent.isValid() ? 0 : int(rows());
}

int CheckedTitleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CheckedTitleTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= rows()) return {};
    const size_t row = size_t(index.row());
    if (index.column() == kEnabledColumn && role == Qt::CheckStateRole)
        return enabledAt(row) ? Qt::Checked : Qt::Unchecked;
    if (index.column() == kTitleColumn && role == Qt::DisplayRole) return titleAt(row);
    return {};
}

QVariant CheckedTitleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == kEnabledColumn ? _checkHeader : _titleHeader;
}

Qt::ItemFlags CheckedTitleTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == kEnabledColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool CheckedTitleTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != kEnabledColumn || role != Qt::CheckStateRole) return false;
    if (size_t(index.row()) >= rows()) return false;
    // Only Qt::Checked ticks the row; Qt::PartiallyChecked would count as unticked.
    if (!setEnabledAt(size_t(index.row()), value.toInt() == Qt::Checked)) return false;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void CheckedTitleTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

CheckedTitleTableView::CheckedTitleTableView(CheckedTitleTableModel* model, QWidget* parent) : QTableView(parent)
{
    // The view owns the model from here on, so the model must be on the heap.
    model->setParent(this);
    // The model is set before the header is configured: the resize mode belongs to a section, and
    // sections exist only once a model supplies columns.
    setModel(model);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionResizeMode(CheckedTitleTableModel::kEnabledColumn, QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
}

}  // namespace prasket
