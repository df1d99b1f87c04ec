// The option "Autoload &knowledge base" on a first start (no settings file
// yet) and on later starts.

#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "archive/Settings.h"
#include "base/Ini.h"
#include "ui/app/Application.h"
#include "ui/app/Main.h"
#include "ui/archive/FileListView.h"

#include <QDir>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// A knowledge base that names entry 0 of an archive called names.war.
constexpr const char* kKnowledgeBase = "KNWB\n[names.war]\n0=CMT,Named by the shipped knowledge base\n";

} // namespace

class FirstStartTest : public QObject {
    Q_OBJECT

private slots:
    void autoloadStartsCheckedOnlyOnAFirstStartWithTheShippedKnowledgeBase_data()
    {
        QTest::addColumn<bool>("shipped");            // Dav131.knw lies beside the program
        QTest::addColumn<QString>("settings");        // the settings file, or null for none
        QTest::addColumn<bool>("checked");
        QTest::newRow("first_start_with_knowledge_base") << true << QString() << true;
        QTest::newRow("first_start_without_knowledge_base") << false << QString() << false;
        QTest::newRow("settings_file_keeps_off") << true << QStringLiteral("[Options]\nAutoloadKnwB=0\n") << false;
        QTest::newRow("settings_file_without_the_key") << true << QStringLiteral("[Recent]\n") << false;
        QTest::newRow("settings_file_keeps_on") << true << QStringLiteral("[Options]\nAutoloadKnwB=1\n") << true;
    }

    void autoloadStartsCheckedOnlyOnAFirstStartWithTheShippedKnowledgeBase()
    {
        QFETCH(bool, shipped);
        QFETCH(QString, settings);
        QFETCH(bool, checked);

        MainWindowRig rig;
        if (shipped)
            qt::writeFile(QDir(rig.scratch.env.programDir).filePath(QString::fromLatin1(kDefaultKnowledgeBaseName))
                              .toStdString(),
                qt::bytesOf(kKnowledgeBase));
        if (!settings.isNull())
            rig.writeSettings(settings.toStdString());
        const QString archive = rig.writeArchive("names.war", qt::buildArchive({qt::storedEntry(qt::Bytes{1, 2, 3})}));
        rig.start(archive);

        QCOMPARE(rig.form->action("autoload-knowledge-base")->isChecked(), checked);
        QCOMPARE(rig.form->settings().autoloadKnwB, checked);
        // With the option on, the archive opened at start is named at once.
        const QString description = rig.form->fileList()->entryModel()->rowTexts(0).at(5);
        QCOMPARE(description == QStringLiteral("Named by the shipped knowledge base"), checked);

        // The choice is written back, so the next start keeps it.
        rig.stop();
        const IniFile ini = IniFile::load(rig.scratch.env.settingsFile.toStdString());
        QCOMPARE(ini.value("Options", "AutoloadKnwB").value_or(""), std::string(checked ? "1" : "0"));
    }
};

QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, FirstStartTest)

#include "FirstStartTest.moc"
