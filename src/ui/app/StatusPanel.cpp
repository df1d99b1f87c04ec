/*
 * Hands ProgressSink a label added to the window's status bar with stretch factor 1, so the label
 * fills the bar.
 */
#include "ui/app/StatusPanel.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace quarvane::ui {

namespace {

QLabel& statusLabel(QMainWindow& window)
{
    auto* label = new QLabel;
    window.statusBar()->addWidget(label, 1);
    return *label;
}

} // namespace

StatusPanel::StatusPanel(QMainWindow& window) : ProgressSink(statusLabel(window), window)
{
}

} // namespace quarvane::ui
