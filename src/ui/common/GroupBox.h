// A titled group box holding widgets one below the other, the editors'
// boxes of options and radio buttons.
#pragma once

#include <QGroupBox>
#include <QString>
#include <QVBoxLayout>

#include <initializer_list>

namespace quarvane::ui {

inline QGroupBox* groupBoxOf(const QString& title, std::initializer_list<QWidget*> widgets)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    return box;
}

} // namespace quarvane::ui
