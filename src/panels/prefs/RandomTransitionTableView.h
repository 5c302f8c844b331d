// RandomTransitionTableView: the preferences table of the transitions the Random transition may
// pick, one row per transition with a check box in the first column and its title in the
// second. It is a view over the RandomTransitionTable, which keeps the check boxes as user
// defaults and restarts the random cycle at each change.
//
// Main thread only (the frame loop picks from the table itself, under the table's lock).
#pragma once

#include <QAbstractTableModel>
#include <QTableView>

namespace prasket {

class RandomTransitionTable;

class RandomTransitionTableModel : public QAbstractTableModel {
public:
    enum Column { kEnabledColumn = 0, kTitleColumn = 1 };

    explicit RandomTransitionTableModel(RandomTransitionTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the check box column is editable.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Shows the table's rows as they are now (rows added since, check boxes changed elsewhere).
    void reload();

private:
    RandomTransitionTable& _table;
};

class RandomTransitionTableView : public QTableView {
public:
    explicit RandomTransitionTableView(RandomTransitionTable& table, QWidget* parent = nullptr);
    RandomTransitionTableModel* tableModel() const { return _model; }

private:
    RandomTransitionTableModel* _model;
};

}  // namespace prasket
