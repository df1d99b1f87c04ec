// The campaign builder run offscreen: patches added through the patch
// dialog, the template saved and opened again, a data file built and read
// back, the invalid-line message, the unsaved-changes question, at most one
// builder from the Tools menu, and its screenshot.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "archive/WarArchive.h"
#include "base/File.h"
#include "ui/app/Application.h"
#include "ui/campaign/CampaignBuilder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// Fills the patch dialog as the user would and presses "&Ok".
std::function<int(QDialog&)> patchWith(QString archive, QString entry, QString file, bool compress)
{
    // The lambda captures its arguments by value, so the strings still exist when the queued
    // handler runs later. It returns the dialog's result after the Ok click, which is Accepted
    // only if the dialog accepted the input.
    return [=](QDialog& d) {
        // static_cast does no type check, so this handler must only be queued before an action
        // that opens the patch dialog.
        auto& form = static_cast<TWCMEditForm&>(d);
        form.CbArchive->setEditText(archive);
        form.EdEntry->setText(entry);
        form.EdFile->setText(file);
        form.CbCompress->setChecked(compress);
        form.BtOk->click();
        return form.result();
    };
}

// Each rig has its own scratch folder and scripted services. The destructor deletes form before
// these members are destroyed, so services outlive the builder that uses them.
struct BuilderRig {
    BuilderRig()
    {
        unitsFile = qstr(scratch.dir.file("units.dat"));
        // These bytes are compared with what a built data file gives back, so the two test tests
        // must use the same text.
        qt::writeFile(unitsFile.toStdString(), qt::bytesOf("unit data unit data unit data"));
        soundFile = qstr(scratch.dir.file("sound.wav"));
        qt::writeFile(soundFile.toStdString(), qt::bytesOf("RIFF sound"));
        form = new TWCMBuilderForm(services);
    }
    ~BuilderRig() { delete form; }

    // Two patches and a description line, through the windows.
    void fill()
    {
        // The sound patch is added first, yet templateSavedAndOpenedAgain expects MAINDAT.WAR in
        // the first row, so the list does not keep the order in which patches were added.
        services.dialogs.push_back(patchWith(QStringLiteral("sfxdat.sud"), QStringLiteral("12"), soundFile, false));
        form->BtAdd->trigger();
        services.dialogs.push_back(patchWith(QStringLiteral("MAINDAT.WAR"), QStringLiteral("278"), unitsFile, true));
        form->BtAdd->trigger();
        services.dialogs.push_back([](QDialog& d) {
            // The tab in the text checks that a description line survives a save and a reopen
            // unchanged.
            static_cast<TWCMDescForm&>(d).MmDescription->setPlainText(QStringLiteral("Faster footmen\tv1"));
            return int(QDialog::Accepted);
        });
        form->BtDescription->trigger();
    }

    ScratchEnvironment scratch;
    ScriptedServices services;
    QString unitsFile;
    QString soundFile;
    TWCMBuilderForm* form;
};

} // namespace

class CampaignWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void templateSavedAndOpenedAgain();
    void buildWritesADataFile();
    void patchDialogRefusesABadEntryNumber();
    void patchDialogLabelsTheirFields();
    void invalidTemplateLineIsShown();
    void unsavedChangesQuestion();
    void toolOpensOneBuilder();
    void quittingAsksTheBuilderAboutUnsavedWork();
};

void CampaignWindowsTest::templateSavedAndOpenedAgain()
{
    BuilderRig rig;
    rig.fill();
    // The title reads "[unnamed]" until the template is saved. The trailing " *" marks unsaved
    // changes.
    QCOMPARE(rig.form->windowTitle(), QStringLiteral("Campaign Builder - [unnamed] *"));
    QCOMPARE(rig.form->ListPatches->topLevelItemCount(), 2);
    const QTreeWidgetItem* first = rig.form->ListPatches->topLevelItem(0);
    QCOMPARE(first->text(0), QStringLiteral("MAINDAT.WAR"));
    QCOMPARE(first->text(1), QStringLiteral("replace"));
    QCOMPARE(first->text(3), QStringLiteral("CMP"));
    // The archive was typed as "sfxdat.sud", so this shows that archive names are stored in upper
    // case.
    QCOMPARE(rig.form->ListPatches->topLevelItem(1)->text(0), QStringLiteral("SFXDAT.SUD"));   // upper case

    const QString path = qstr(rig.scratch.dir.file("my.wct"));
    // The queued file name answers the save dialog that BtSave opens.
    rig.services.fileNames.push_back(path);
    rig.form->BtSave->trigger();
    QCOMPARE(rig.services.callsOf(Call::SaveFile).at(0).file.filter, QString::fromLatin1(TWCMBuilderForm::kTemplateFilter));
    QCOMPARE(rig.form->windowTitle(), QStringLiteral("Campaign Builder - [my.wct]"));
    QVERIFY(!rig.form->modified());

    // A second rig opens the file saved by the first, which is still alive, so the path in its
    // scratch folder still exists.
    BuilderRig again;
    again.services.fileNames.push_back(path);
    again.form->BtOpen->trigger();
    QVERIFY(again.form->campaign().patches == rig.form->campaign().patches);
    QCOMPARE(again.form->campaign().description, (std::vector<std::string>{"Faster footmen\tv1"}));
    QCOMPARE(again.form->DescForm->MmDescription->toPlainText(), QStringLiteral("Faster footmen\tv1"));
    QCOMPARE(again.form->windowTitle(), QStringLiteral("Campaign Builder - [my.wct]"));
    // Each queued dialog handler and file name must have been used, and the save and the open must
    // have shown no message.
    QVERIFY2(rig.services.allAnswered() && again.services.allAnswered(), "every answer used");
    QVERIFY(rig.services.messages().isEmpty() && again.services.messages().isEmpty());

    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    // mkpath creates the screenshot folder and any missing parents. It does nothing if the folder
    // already exists.
    QDir().mkpath(folder);
    again.form->resize(640, 240);
    again.form->show();
    // Events are processed so the resized, shown window is laid out before it is grabbed.
    QApplication::processEvents();
    QVERIFY(again.form->grab().save(folder + QStringLiteral("/campaign-builder.png")));
}

void CampaignWindowsTest::buildWritesADataFile()
{
    BuilderRig rig;
    rig.fill();
    const QString out = qstr(rig.scratch.dir.file("my.wcd"));
    rig.services.fileNames.push_back(out);
    rig.form->BtBuild->trigger();
    QCOMPARE(rig.services.messages(), QStringList{QStringLiteral("Campaign Data File successfully created.")});
    QCOMPARE(rig.services.callsOf(Call::SaveFile).at(0).file.filter, QString::fromLatin1(TWCMBuilderForm::kDataFilter));
    QCOMPARE(rig.services.callsOf(Call::SaveFile).at(0).file.title, QStringLiteral("Save campaign data file as"));

    WarArchive archive;
    archive.open(out.toStdString());
    // The archive holds three entries. Entry 0 is not checked here.
    QCOMPARE(archive.entries().size(), std::size_t{3});
    File file = File::open(out.toStdString(), FileMode::Read);
    // Entry 1 is MAINDAT.WAR's (compressed), entry 2 SFXDAT.SUD's (stored).
    QVERIFY(archive.entries()[1].isCompressed());
    // The third argument tells readEntry whether the entry is compressed. It is true for the
    // MAINDAT.WAR patch, which was added with compress set.
    QVERIFY(readEntry(file, archive.entries()[1], true) == qt::bytesOf("unit data unit data unit data"));
    QVERIFY(readEntry(file, archive.entries()[2], false) == qt::bytesOf("RIFF sound"));

    // A patch whose file is gone: the error, and the earlier data file stays whole.
    const Bytes built = qt::readFile(out.toStdString());
    // Removing the sound file makes the next build fail while it reads that patch.
    removeFile(rig.soundFile.toStdString());
    // Calls are cleared so that messages() holds only the second build's output and not the
    // earlier success message.
    rig.services.calls.clear();
    rig.services.fileNames.push_back(out);
    rig.form->BtBuild->trigger();
    QCOMPARE(rig.services.messages().size(), 1);
    QVERIFY(rig.services.messages().at(0).contains(rig.soundFile));
    // On failure the earlier data file must keep its bytes, and the busy cursor must be restored.
    QVERIFY(qt::readFile(out.toStdString()) == built);
    QVERIFY(!QApplication::overrideCursor());
}

void CampaignWindowsTest::patchDialogRefusesABadEntryNumber()
{
    BuilderRig rig;
    // The three cases are a negative number, a non-number and an empty field.
    for (const char* bad : {"-1", "x", ""}) {
        // Clearing before each case means the message check below sees only this attempt's
        // message.
        rig.services.calls.clear();
        bool stayedOpen = false;
        rig.services.dialogs.push_back([&](QDialog& d) {
            auto& form = static_cast<TWCMEditForm&>(d);
            // The result is preset to Rejected, so it stays Rejected unless the Ok click really
            // accepts the dialog. That is how stayedOpen detects a refusal.
            form.setResult(QDialog::Rejected);
            form.EdEntry->setText(QString::fromLatin1(bad));
            form.BtOk->click();
            stayedOpen = form.result() == QDialog::Rejected;
            return form.result();
        });
        rig.form->BtAdd->trigger();
        QVERIFY2(stayedOpen, bad);
        QCOMPARE(rig.services.messages(), QStringList{QString::fromLatin1(TWCMEditForm::kBadEntry)});
    }
    // None of the refused attempts added a row or marked the template as changed.
    QCOMPARE(rig.form->ListPatches->topLevelItemCount(), 0);
    QVERIFY(!rig.form->modified());
}

// Every label of the patch dialog has its field as buddy, so its "&" marks
// a shortcut instead of showing.
void CampaignWindowsTest::patchDialogLabelsTheirFields()
{
    ScriptedServices services;
    TWCMEditForm form(services);
    QStringList unbound;
    // findChildren searches all descendants, so labels inside nested layouts widgets are checked
    // too.
    for (const QLabel* label : form.findChildren<QLabel*>())
        if (label->text().contains(QLatin1Char('&')) && !label->buddy())
            unbound << label->text();
    QCOMPARE(unbound, QStringList{});
    // Having any buddy is not enough here: the "&File" label must point at the file field itself.
    for (const QLabel* label : form.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("&File"))
            QCOMPARE(label->buddy(), static_cast<QWidget*>(form.EdFile));
}

void CampaignWindowsTest::invalidTemplateLineIsShown()
{
    BuilderRig rig;
    const std::string path = rig.scratch.dir.file("bad.wct");
    // The first patch line is valid. The second uses "X" where the first line uses "U".
    qt::writeFile(path, qt::bytesOf("[MAINDAT.WAR]\nR,1=U,a.dat\nR,2=X,b.dat\n"));
    // openTemplate returns false for the bad line, and its message quotes that line.
    QVERIFY(!rig.form->openTemplate(qstr(path)));
    QCOMPARE(rig.services.messages().size(), 1);
    QVERIFY(rig.services.messages().at(0).contains(QStringLiteral("invalid line: \"R,2=X,b.dat\"")));
    QCOMPARE(rig.form->ListPatches->topLevelItemCount(), 1);   // what was read before stays
}

void CampaignWindowsTest::unsavedChangesQuestion()
{
    BuilderRig rig;
    rig.form->show();
    rig.fill();
    // Cancel keeps the window and the patches; No discards them.
    rig.services.answers.push_back(Answer::Cancel);
    // With Cancel as the answer, close() returns false and the builder stays open with its
    // patches.
    QVERIFY(!rig.form->close());
    QCOMPARE(rig.services.callsOf(Call::Question).at(0).text,
        QString::fromLatin1(TWCMBuilderForm::kSaveChanges));
    // BtNew asks the same question. The answer No clears the patches and the file name without
    // saving.
    rig.services.answers.push_back(Answer::No);
    rig.form->BtNew->trigger();
    QCOMPARE(rig.form->ListPatches->topLevelItemCount(), 0);
    QCOMPARE(rig.form->windowTitle(), QStringLiteral("Campaign Builder - [unnamed]"));
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
    // The attribute is turned off so that closing the shown form cannot delete it before
    // BuilderRig's destructor does.
    rig.form->setAttribute(Qt::WA_DeleteOnClose, false);
}

void CampaignWindowsTest::toolOpensOneBuilder()
{
    MainWindowRig rig;
    rig.start();
    QAction* tool = rig.form->action("tool-campaign-builder");
    // The tool is triggered twice. The second trigger must not create a second visible builder.
    tool->trigger();
    tool->trigger();
    int builders = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        builders += qobject_cast<TWCMBuilderForm*>(w) && w->isVisible() ? 1 : 0;
    QCOMPARE(builders, 1);
}

void CampaignWindowsTest::quittingAsksTheBuilderAboutUnsavedWork()
{
    MainWindowRig rig;
    rig.start();
    rig.form->action("tool-campaign-builder")->trigger();
    TWCMBuilderForm* builder = nullptr;
    // The loop keeps the last builder it finds among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<TWCMBuilderForm*>(w))
            builder = b;
    QVERIFY(builder);
    // The file is written so the patch dialog can refer to an existing file. This gives the
    // builder unsaved work.
    const QString description = qstr(rig.scratch.dir.file("sound.wav"));
    qt::writeFile(description.toStdString(), qt::bytesOf("RIFF sound"));
    rig.services.dialogs.push_back(patchWith(QStringLiteral("sfxdat.sud"), QStringLiteral("12"), description, false));
    builder->BtAdd->trigger();

    // Cancel at the builder's question keeps both windows open.
    rig.services.answers.push_back(Answer::Cancel);
    // Closing the main window asks the builder about its unsaved work. The answer Cancel stops the
    // whole quit.
    QVERIFY(!rig.form->close());
    QVERIFY(rig.form->isVisible());
    QVERIFY(builder->isVisible());
    // Only the builder asks a question. The main window asks none of its own.
    QCOMPARE(rig.services.callsOf(Call::Question).size(), std::size_t{1});
    QCOMPARE(rig.services.callsOf(Call::Question).at(0).text, QString::fromLatin1(TWCMBuilderForm::kSaveChanges));

    // No drops the patches, and the program quits.
    rig.services.answers.push_back(Answer::No);
    // After the answer No, the builder gives way and the main window closes.
    QVERIFY(rig.form->close());
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
}

QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, CampaignWindowsTest)

#include "CampaignWindowsTest.moc"
