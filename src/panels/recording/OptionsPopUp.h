// The pop-ups of the export and audio options dialogs: items of a title and a value, and the
// selection of a value that may not be one of them (a setting saved by hand or by an older
// version still shows, as "Custom (value)"). Header-only; main thread.
#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace prasket {

inline QComboBox* optionsPopUp(QWidget* parent, std::initializer_list<std::pair<QString, QVariant>> items)
{
    auto* box = new QComboBox(parent);
    for (const auto& [title, value] : items)
        box->addItem(title, value);
    return box;
}

inline void selectOptionValue(QComboBox* box, const QVariant& value)
{
    int index = box->findData(value);
    if (index < 0) {
        box->addItem(QString("Custom (%1)").arg(value.toString()), value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

}  // namespace prasket
