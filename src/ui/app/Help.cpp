/*
 * A top-level window holding one QTextBrowser. showTopic opens a help HTML file at the anchor
 * "topic-<n>", or shows a built-in page when the file is missing.
 */
#include "ui/app/Help.h"

#include <QFileInfo>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace quarvane::ui {

namespace {

constexpr int kWidth = 700;
constexpr int kHeight = 560;

QString topicAnchor(int topic)
{
    // Topic 20 gives "topic-20".
    return QStringLiteral("topic-%1").arg(topic);
}

QString notFoundPage(const QString& helpFile)
{
    // The file name is HTML-escaped before it is put into the page.
    return QStringLiteral("<html><body><h2>Help not found</h2>"
                          "<p>The help file &quot;%1&quot; was not found.</p>"
                          "<p>The help pages belong in the folder <i>help</i> beside the program.</p>"
                          "</body></html>")
        .arg(helpFile.toHtmlEscaped());
}

} // namespace

// Qt::Window makes it a separate window while its parent still owns it.
THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window), mBrowser(new QTextBrowser(this))
{
    setWindowTitle(tr("Quarvane Help"));
    // External links open outside the browser rather than in it.
    mBrowser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mBrowser);
    resize(kWidth, kHeight);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void THelpForm::showTopic(const QString& helpFile, int topic)
{
    // Shown first, so the page is laid out at the window's size before it
    // scrolls to the topic.
    show();
    raise();
    activateWindow();

    const QFileInfo info(helpFile);
    if (!info.isFile()) {
        mBrowser->setHtml(notFoundPage(helpFile));
        return;
    }
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    url.setFragment(topicAnchor(topic));
    mBrowser->setSource(url);
    // Scrolls to the anchor explicitly as well as through the URL's fragment.
    mBrowser->scrollToAnchor(url.fragment());
}

} // namespace quarvane::ui
