// RandomTransitionTableView: the preferences table of the transitions the Random transition may
// pick, one row per transition with a check box in the first column and its title in the
// second. It is a view over the RandomTransitionTable, which keeps the check boxes as user
// defaults and restarts the random cycle at each change.
//
// Main thread only (the frame loop picks from the table itself, under the table's lock).
#pragma once

#include "panels/prefs/CheckedTitleTable.h"

namespace prasket {

class RandomTransitionTable;

class RandomTransitionTableModel : public CheckedTitleTableModel {
public:
    explicit RandomTransitionTableModel(RandomTransitionTable& table, QObject* parent = nullptr);

protected:
    size_t rows() const override;
    QString titleAt(size_t row) const override;
    bool enabledAt(size_t row) const override;
    bool setEnabledAt(size_t row, bool enabled) override;

private:
    RandomTransitionTable& _table;
};

class RandomTransitionTableView : public CheckedTitleTableView {
public:
    explicit RandomTransitionTableView(RandomTransitionTable& table, QWidget* parent = nullptr);
    RandomTransitionTableModel* tableModel() const { return _model; }

private:
    RandomTransitionTableModel* _model;
};

}  // namespace prasket
