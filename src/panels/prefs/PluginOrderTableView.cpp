#include "panels/prefs/PluginOrderTableView.h"

#include <QDataStream>
#include <QIODevice>
#include <QHeaderView>
#include <QMimeData>

#include <algorithm>
#include <set>

#include "effects/PluginOrderList.h"

namespace prasket {

PluginOrderTableModel::PluginOrderTableModel(PluginOrderList& list, QObject* parent)
    : QAbstractTableModel(parent), _list(list)
{
}

int PluginOrderTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_list.rows().size());
}

int PluginOrderTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PluginOrderTableModel::data(const QModelIndex& index, int role) const
{
    const auto& rows = _list.rows();
    if (!index.isValid() || size_t(index.row()) >= rows.size()) return {};
    const PluginDataObject& row = rows[size_t(index.row())];
    if (index.column() == kEnabledColumn && role == Qt::CheckStateRole)
        return row.enabled() ? Qt::Checked : Qt::Unchecked;
    if (index.column() == kTitleColumn && role == Qt::DisplayRole) return QString::fromStdString(row.title());
    return {};
}

QVariant PluginOrderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == kEnabledColumn ? QStringLiteral("Show") : QStringLiteral("Title");
}

Qt::ItemFlags PluginOrderTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid()) return flags | Qt::ItemIsDropEnabled;
    flags |= Qt::ItemIsDragEnabled;
    if (index.column() == kEnabledColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool PluginOrderTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != kEnabledColumn || role != Qt::CheckStateRole) return false;
    const size_t row = size_t(index.row());
    if (row >= _list.rows().size()) return false;
    // Only a real change flips the row: the list's toggle does not look at the value.
    if ((value.toInt() == Qt::Checked) == _list.rows()[row].enabled()) return false;
    _list.toggleEnabled(row);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QStringList PluginOrderTableModel::mimeTypes() const
{
    return {QString::fromLatin1(kDragType)};
}

QMimeData* PluginOrderTableModel::mimeData(const QModelIndexList& indexes) const
{
    // One entry per dragged row, in the order of the rows.
    std::set<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid()) rows.insert(index.row());
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    stream << qint32(rows.size());
    for (int row : rows)
        stream << qint32(row);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDragType), encoded);
    return data;
}

bool PluginOrderTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                            const QModelIndex& parent) const
{
    // Between rows only: a drop onto a row would hide where the row goes.
    if (action != Qt::MoveAction || !data || !data->hasFormat(QString::fromLatin1(kDragType))) return false;
    return !(row < 0 && parent.isValid());
}

bool PluginOrderTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                         const QModelIndex& parent)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kDragType))) return true;
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    QDataStream stream(data->data(QString::fromLatin1(kDragType)));
    qint32 count = 0;
    stream >> count;
    std::vector<size_t> rows;
    const size_t total = _list.rows().size();
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        qint32 dragged = -1;
        stream >> dragged;
        if (dragged >= 0 && size_t(dragged) < total) rows.push_back(size_t(dragged));
    }
    if (rows.empty()) return false;
    const size_t dropRow = row < 0 ? total : std::min(size_t(row), total);
    beginResetModel();
    _list.moveRows(rows, dropRow);
    endResetModel();
    // The list has moved the rows already; the view's taking out of the dragged rows after a
    // move finds no removeRows here and changes nothing.
    return true;
}

void PluginOrderTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

PluginOrderTableView::PluginOrderTableView(PluginOrderList& list, QWidget* parent)
    : QTableView(parent), _model(new PluginOrderTableModel(list, this))
{
    setModel(_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionResizeMode(PluginOrderTableModel::kEnabledColumn, QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
}

}  // namespace prasket
