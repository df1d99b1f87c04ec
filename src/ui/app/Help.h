// The help window: the HTML help pages shipped with the program, opened at
// a topic number (an anchor "topic-<n>" in the page).
#pragma once

#include <QWidget>

class QTextBrowser;

namespace quarvane::ui {

class THelpForm : public QWidget {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);

    // Shows helpFile scrolled to topic and raises the window. A missing
    // file shows a page saying where the help was looked for.
    void showTopic(const QString& helpFile, int topic);

    QTextBrowser* browser() const { return mBrowser; }

private:
    QTextBrowser* mBrowser;
};

} // namespace quarvane::ui
