// CheckedTitleTableModel: what the preferences window's list tables share: one row per title,
// a check box in the first column (the only editable one) and the title in the second. A
// subclass answers for its list (row count, title, check box) and does what ticking a row means.
// CheckedTitleTableView shows such a model the way those tables look.
//
// Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>

namespace prasket {

class CheckedTitleTableModel : public QAbstractTableModel {
public:
    enum Column { kEnabledColumn = 0, kTitleColumn = 1 };

    CheckedTitleTableModel(QString checkHeader, QString titleHeader, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Shows the list as it is now (rows added since, check boxes changed elsewhere).
    void reload();

protected:
    virtual size_t rows() const = 0;
    virtual QString titleAt(size_t row) const = 0;
    virtual bool enabledAt(size_t row) const = 0;
    // The row is ticked (true) or unticked; false when nothing changed.
    virtual bool setEnabledAt(size_t row, bool enabled) = 0;

private:
    QString _checkHeader;
    QString _titleHeader;
};

class CheckedTitleTableView : public QTableView {
public:
    explicit CheckedTitleTableView(CheckedTitleTableModel* model, QWidget* parent = nullptr);
};

}  // namespace prasket
