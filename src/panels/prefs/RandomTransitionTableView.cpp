/*
 * Answers the shared table model's questions about rows, titles and check boxes from a
 * RandomTransitionTable held by reference, which must therefore outlive the model. A tick goes
 * straight to the table's setEnabled. The view creates its model and hands it to the base class,
 * which takes ownership.
 */
#include "panels/prefs/RandomTransitionTableView.h"

#include "effects/RandomTransitionTable.h"

namespace prasket {

RandomTransitionTableModel::RandomTransitionTableModel(RandomTransitionTable& table, QObject* parent)
    : CheckedTitleTableModel(QStringLiteral("Use"), QStringLiteral("Transition"), parent), _table(table)
{
}

size_t RandomTransitionTableModel::rows() const
{
    return _table.numberOfRows();
}

QString RandomTransitionTableModel::titleAt(size_t row) const
{
    // The bounds check and the read use the same local list, so they agree even if the table
    // changes in between.
    const std::vector<RandomTransitionTable::Row> all = _table.rows();
    return row < all.size() ? QString::fromStdString(all[row].title) : QString();
}

bool RandomTransitionTableModel::enabledAt(size_t row) const
{
    const std::vector<RandomTransitionTable::Row> all = _table.rows();
    return row < all.size() && all[row].enabled;
}

bool RandomTransitionTableModel::setEnabledAt(size_t row, bool enabled)
{
    _table.setEnabled(row, enabled);
    return true;
}

RandomTransitionTableView::RandomTransitionTableView(RandomTransitionTable& table, QWidget* parent)
    : CheckedTitleTableView(new RandomTransitionTableModel(table), parent),
      _model(static_cast<RandomTransitionTableModel*>(model()))
{
    setSelectionMode(QAbstractItemView::NoSelection);
}

}  // namespace prasket
