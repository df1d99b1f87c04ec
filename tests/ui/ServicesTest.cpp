// The file-dialog filters as Qt reads them.
#include "ui/common/Services.h"

#include <QTest>

using namespace quarvane::ui;

class ServicesTest : public QObject {
    Q_OBJECT

private slots:
    void filtersBecomeQtFiltersThatAlsoMatchUpperCase_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every_file") << "All files (*.*)|*.*" << "All files (*);;";
        QTest::newRow("commas_in_the_description")
            << "WAR archives (*.war,*.sud,*.cud)|*.war;*.sud;*.cud|All files (*.*)|*.*"
            << "WAR archives (*.war *.WAR *.sud *.SUD *.cud *.CUD);;All files (*)";
        QTest::newRow("description_without_patterns")
            << "Knowledge Base|*.knw" << "Knowledge Base (*.knw *.KNW)";
        QTest::newRow("dangling_description_is_dropped") << "PUD files (*.pud)|*.pud|Odd" << "PUD files (*.pud *.PUD)";
    }

    void filtersBecomeQtFiltersThatAlsoMatchUpperCase()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        if (expected.endsWith(QLatin1String(";;")))
            expected.chop(2);
        QCOMPARE(qtFileFilter(filter), expected);
    }
};

QTEST_MAIN(ServicesTest)
#include "ServicesTest.moc"
