#include "panels/prefs/PluginOrderTableView.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>
#include <set>

#include "effects/PluginOrderList.h"

namespace prasket {

PluginOrderTableModel::PluginOrderTableModel(PluginOrderList& list, QObject* parent)
    : CheckedTitleTableModel(QStringLiteral("Show"), QStringLiteral("Title"), parent), _list(list)
{
}

size_t PluginOrderTableModel::rows() const
{
    return _list.rows().size();
}

QString PluginOrderTableModel::titleAt(size_t row) const
{
    return row < rows() ? QString::fromStdString(_list.rows()[row].title()) : QString();
}

bool PluginOrderTableModel::enabledAt(size_t row) const
{
    return row < rows() && _list.rows()[row].enabled();
}

bool PluginOrderTableModel::setEnabledAt(size_t row, bool enabled)
{
    // The list's toggle does not look at the value: a check box set to what it shows already
    // would otherwise switch the row off.
    if (enabled == enabledAt(row)) return false;
    _list.toggleEnabled(row);
    return true;
}

Qt::ItemFlags PluginOrderTableModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = CheckedTitleTableModel::flags(index);
    return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags | Qt::ItemIsDropEnabled;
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

PluginOrderTableView::PluginOrderTableView(PluginOrderList& list, QWidget* parent)
    : CheckedTitleTableView(new PluginOrderTableModel(list), parent),
      _model(static_cast<PluginOrderTableModel*>(model()))
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);
}

}  // namespace prasket
