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

#include "panels/prefs/CheckedTitleTable.h"

namespace prasket {

class PluginOrderList;

class PluginOrderTableModel : public CheckedTitleTableModel {
public:
    static constexpr const char* kDragType = "application/x-prasket-PluginOrderTableDataType";

    explicit PluginOrderTableModel(PluginOrderList& list, QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

protected:
    size_t rows() const override;
    QString titleAt(size_t row) const override;
    bool enabledAt(size_t row) const override;
    // Only a real change flips the row.
    bool setEnabledAt(size_t row, bool enabled) override;

private:
    PluginOrderList& _list;
};

class PluginOrderTableView : public CheckedTitleTableView {
public:
    explicit PluginOrderTableView(PluginOrderList& list, QWidget* parent = nullptr);
    PluginOrderTableModel* tableModel() const { return _model; }

private:
    PluginOrderTableModel* _model;
};

}  // namespace prasket
