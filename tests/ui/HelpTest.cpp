#include "ui/app/Help.h"

#include "support/TestSupport.h"
#include "support/UiTestMain.h"

#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>


using quarvane::ui::THelpForm;

namespace {

// The help page the program ships, found from the test data folder by name
// alone (that folder need not exist).
QString shippedHelp()
{
    return QDir::cleanPath(QStringLiteral(QUARVANE_TEST_DATA "/../../data/help/index.html"));
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT

private slots:
    void shippedPageOpensAtTheTopic()
    {
        THelpForm help;
        help.showTopic(shippedHelp(), 20);
        QVERIFY(help.isVisible());
        QVERIFY(help.isWindow());
        QCOMPARE(help.windowTitle(), QStringLiteral("Quarvane Help"));
        QCOMPARE(help.browser()->source().fragment(), QStringLiteral("topic-20"));
        QCOMPARE(help.browser()->source().toLocalFile(), shippedHelp());
        QVERIFY(help.browser()->document()->toPlainText().contains(QStringLiteral("Fast Import")));

        // Escape closes the window.
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        help.activateWindow();
        QTest::keyClick(help.browser(), Qt::Key_Escape);
        QVERIFY(!help.isVisible());
    }

    // The last topic lies far down the page: the browser has to scroll to
    // it, and back up for the first one.
    void browserScrollsToTheTopicsAnchor()
    {
        THelpForm help;
        help.showTopic(shippedHelp(), 90);
        QScrollBar* bar = help.browser()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QTRY_VERIFY(bar->value() > bar->maximum() / 2);
        help.showTopic(shippedHelp(), 1);
        QTRY_VERIFY(bar->value() < bar->maximum() / 2);
    }

    void everyTopicTheProgramAsksForHasAnAnchor()
    {
        const quarvane::test::Bytes page = quarvane::test::readFile(shippedHelp().toStdString());
        const QString html = QString::fromUtf8(reinterpret_cast<const char*>(page.data()), static_cast<qsizetype>(page.size()));
        for (const int topic : {1, 10, 20, 30, 40, 50, 60, 70, 80, 90})
            QVERIFY2(html.contains(QStringLiteral("id=\"topic-%1\"").arg(topic)), qPrintable(QString::number(topic)));
    }

    void missingFileSaysWhereHelpWasLookedFor()
    {
        quarvane::test::ScratchDir dir;
        const QString missing = QString::fromStdString(dir.file("no-such-help.html"));
        THelpForm help;
        help.showTopic(missing, 10);
        QVERIFY(help.isVisible());
        const QString text = help.browser()->document()->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("The help file \"%1\" was not found").arg(missing)), qPrintable(text));
    }

    // After the not-found page, the same window shows a page that exists
    // again: the earlier page is loaded anew, not mistaken for the current one.
    void pageShownAgainAfterAMissingFile()
    {
        THelpForm help;
        help.showTopic(shippedHelp(), 20);
        help.showTopic(QStringLiteral("/nonexistent/help.html"), 20);
        QVERIFY(help.browser()->document()->toPlainText().contains(QStringLiteral("was not found")));
        help.showTopic(shippedHelp(), 20);
        QVERIFY(help.browser()->document()->toPlainText().contains(QStringLiteral("Fast Import")));
        QVERIFY(!help.browser()->document()->toPlainText().contains(QStringLiteral("was not found")));
    }
};

QUARVANE_WINDOW_TEST(HelpTest)
#include "HelpTest.moc"
