// PluginOrderTableView: one of the two preferences tables that decide which effects (or
// transitions) the pop-up menus list and in which order. Each row is a title with a check box;
// rows are dragged to a new place between two rows. A view over PluginOrderList, which writes
// its list file after every change and runs its change action (the application then rebuilds
// the menus).
//
// A drag carries the dragged row numbers under the type "PluginOrderTableDataType"; a drop
// without that type changes nothing, and a drop onto a row (not between rows) is refused.
//
// Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>

namespace prasket {

class PluginOrderList;

class PluginOrderTableModel : public QAbstractTableModel {
public:
    enum Column { kEnabledColumn = 0, kTitleColumn = 1 };
    static constexpr const char* kDragType = "application/x-prasket-PluginOrderTableDataType";

    explicit PluginOrderTableModel(PluginOrderList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the check box column is editable; a change flips the row.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    void reload();

private:
    PluginOrderList& _list;
};

class PluginOrderTableView : public QTableView {
public:
    explicit PluginOrderTableView(PluginOrderList& list, QWidget* parent = nullptr);
    PluginOrderTableModel* tableModel() const { return _model; }

private:
    PluginOrderTableModel* _model;
};

}  // namespace prasket
