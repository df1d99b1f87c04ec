// The text editor run offscreen: editing a string and writing the entry
// back into the archive through the rebuild, the reconversion message that
// keeps the edited string selected, the save choice, and the screenshot of
// the demo archive's text table.
#include "DemoTexts.h"

#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"
#include "archive/Settings.h"
#include "archive/WarArchive.h"
#include "base/File.h"
#include "texts/TextTable.h"
#include "ui/app/Application.h"
#include "ui/texts/EdText.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
namespace qt = quarvane::test;

namespace {

// Encodes each display string with fromDisplay and builds the table bytes. It is used both for
// input files and for expected output, so both sides share one encoding.
Bytes table(const std::vector<std::string>& display)
{
    std::vector<texts::Bytes> strings;
    for (const std::string& text : display)
        strings.push_back(texts::fromDisplay({text}));
    return texts::TextTable::fromStrings(std::move(strings)).bytes();
}

Bytes entryContent(const QString& archivePath, int number)
{
    // Reopens the archive from disk, so the check sees what was written rather than the form's
    // in-memory archive. The entry is read decompressed when it is marked as compressed.
    WarArchive archive;
    archive.open(archivePath.toStdString());
    File file = File::open(archivePath.toStdString(), FileMode::Read);
    const TWarEntry& entry = archive.entries().at(static_cast<std::size_t>(number));
    return readEntry(file, entry, entry.isCompressed());
}

// Types text into the memo as the user would: it counts as modified.
void typeInto(QPlainTextEdit* memo, const QString& text)
{
    memo->selectAll();
    memo->insertPlainText(text);
}

// An editor over a table of these strings, read from a scratch file.
struct EditorRig {
    // Loaded as entry number 7, the number the leave question names. `loaded` keeps load's result
    // for the tests that check it.
    explicit EditorRig(const std::vector<std::string>& display)
    {
        entryFile = qstr(scratch.dir.file("entry.tmp"));
        qt::writeFile(entryFile.toStdString(), table(display));
        // The form gets a help file name and a viewer work file from the scratch environment.
        form = std::make_unique<TEdTextForm>(services, QStringLiteral("help.html"),
            scratch.env.workFile(workfile::kViewer[0]));
        loaded = form->load(entryFile, 7);
    }

    // Members are destroyed in reverse order, so the form goes before the services and scratch
    // folder it was given.
    ScratchEnvironment scratch;
    ScriptedServices services;
    QString entryFile;
    std::unique_ptr<TEdTextForm> form;
    bool loaded = false;
};

} // namespace

class TextWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void editorWritesIntoTheArchiveAndItReopens();
    void reconversionErrorKeepsTheEditedString();
    void saveChoice_data();
    void saveChoice();
    void leavingWithEditsAsks_data();
    void leavingWithEditsAsks();
    void zeroByteWarningAndEmptyTable();
    void referenceWindowWordWrapAndHelp();
    void screenshotOfTheDemoTexts();
};

void TextWindowsTest::editorWritesIntoTheArchiveAndItReopens()
{
    MainWindowRig rig;
    const Bytes before = table({"First", "Second", "Third"});
    // Entry 0 is stored plain and entry 1 holds the compressed table; the kind of entry 1 is then
    // set to Str to enable the texts action.
    const QString path = rig.writeArchive("texts.war", qt::buildArchive({qt::storedEntry(qt::bytesOf("other")),
                                                                         qt::compressedEntry(before)}));
    rig.start(path);
    TMainForm& form = *rig.form;
    form.archive().entries()[1].kind = EntryType::Str;
    form.selectEntry(1);
    QVERIFY(form.action("show-texts")->isEnabled());

    QString caption;
    QStringList rows;
    rig.services.dialogs.push_back([&](QDialog& d) {
        auto& editor = static_cast<TEdTextForm&>(d);
        caption = editor.windowTitle();
        editor.LbStrings->setCurrentRow(1);
        // Typed with a real line break, which the expected row and table show dropped from the
        // string, while the `<LF>` control word stays.
        typeInto(editor.MmText, QStringLiteral("Two\nlines<LF>\u00E9<200>"));
        editor.LbStrings->setCurrentRow(2);   // the edit is read back when another string is shown
        for (int i = 0; i < editor.LbStrings->count(); ++i)
            rows << editor.LbStrings->item(i)->text();
        editor.BtOk->click();
        return editor.result();
    });
    // Queued after the editor's handler, this answers the save choice that follows Ok with
    // ReplaceEntry.
    rig.services.dialogs.push_back([](QDialog&) { return static_cast<int>(TSaveTextForm::ReplaceEntry); });
    rig.services.fileNames.push_back(path);   // the save loop: over the open archive
    form.action("show-texts")->trigger();

    QCOMPARE(caption, QStringLiteral("Texts in file #1 ($1)"));
    QCOMPARE(rows, (QStringList{"1: First", "2: Twolines<LF>\u00E9<200>", "3: Third"}));
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
    QVERIFY(rig.services.messages().isEmpty());
    // Written back uncompressed; the later string moved by the length difference.
    Bytes expected = table({"First", "Twolines<LF>\u00E9<200>", "Third"});
    QVERIFY(entryContent(path, 1) == expected);
    QVERIFY(entryContent(path, 0) == qt::bytesOf("other"));
    // Written back uncompressed, and the entry count stays at two.
    QVERIFY(!form.archive().entries()[1].isCompressed());
    QCOMPARE(form.archive().entries().size(), std::size_t{2});
}

void TextWindowsTest::reconversionErrorKeepsTheEditedString()
{
    EditorRig rig({"Alpha", "Beta"});
    QVERIFY(rig.loaded);
    TEdTextForm& f = *rig.form;
    // `<XYZ>` is no control word, so reconverting fails once another row is chosen.
    typeInto(f.MmText, QStringLiteral("Al<XYZ>pha"));
    f.LbStrings->setCurrentRow(1);
    QCOMPARE(rig.services.messages(),
        QStringList{QStringLiteral("Error reconverting text: Invalid control word: <XYZ> in line 1.")});
    // The list stays on row 0 and the memo keeps the bad text, so it can be corrected.
    QCOMPARE(f.LbStrings->currentRow(), 0);
    QCOMPARE(f.MmText->toPlainText(), QStringLiteral("Al<XYZ>pha"));

    // "&Ok" shows the same error and stays open without asking where to save.
    rig.services.calls.clear();
    f.BtOk->click();
    // Only one message, since calls were cleared: no save dialog opens and no target is set.
    QCOMPARE(rig.services.messages().size(), 1);
    QVERIFY(rig.services.callsOf(Call::Dialog).empty());
    QVERIFY(!f.target());
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
}

void TextWindowsTest::saveChoice_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");
    // An unchanged table still closes on Cancel, while an edited one stays open; SeparateFile
    // writes even without edits.
    QTest::newRow("unchanged, cancel: closes") << false << int(TSaveTextForm::Cancel) << true << false;
    QTest::newRow("edited, cancel: stays open") << true << int(TSaveTextForm::Cancel) << false << false;
    QTest::newRow("edited, separate file") << true << int(TSaveTextForm::SeparateFile) << true << true;
    QTest::newRow("unchanged, separate file") << false << int(TSaveTextForm::SeparateFile) << true << true;
}

void TextWindowsTest::saveChoice()
{
    QFETCH(bool, edit);
    QFETCH(int, choice);
    QFETCH(bool, closes);
    QFETCH(bool, written);
    EditorRig rig({"Alpha", "Beta"});
    TEdTextForm& f = *rig.form;
    f.show();
    if (edit)
        typeInto(f.MmText, QStringLiteral("Omega"));
    QString saveCaption;
    rig.services.dialogs.push_back([&](QDialog& d) {
        saveCaption = d.windowTitle();
        return choice;
    });
    const QString out = qstr(rig.scratch.dir.file("out.str"));
    // A file name is queued only for SeparateFile; allAnswered at the end checks that every queued
    // answer was taken.
    if (choice == TSaveTextForm::SeparateFile)
        rig.services.fileNames.push_back(out);
    f.BtOk->click();

    QCOMPARE(saveCaption, QStringLiteral("Save text strings entry"));
    QCOMPARE(!f.isVisible(), closes);
    // `target()` holds a value only when something was written.
    QCOMPARE(f.target().has_value(), written);
    if (written) {
        QCOMPARE(rig.services.callsOf(Call::SaveFile).at(0).file.filter, QStringLiteral("All files (*.*)|*.*"));
        QVERIFY(!f.forArchive());
        // The written file holds the edited or the loaded first string, then Beta.
        QVERIFY(qt::readFile(out.toStdString()) == table({edit ? "Omega" : "Alpha", "Beta"}));
    }
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
}

void TextWindowsTest::leavingWithEditsAsks_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("escape");        // Esc, else "&Cancel"
    QTest::addColumn<QList<int>>("answer");  // the question's answer, when it is asked
    QTest::addColumn<int>("choice");         // for Yes: the save choice
    QTest::addColumn<bool>("closes");
    // Answers are stored as ints so that the data column can hold them.
    const int yes = int(Answer::Yes), no = int(Answer::No), cancel = int(Answer::Cancel);
    QTest::newRow("unchanged_closes_without_asking") << false << false << QList<int>{} << 0 << true;
    QTest::newRow("escape_no_drops_the_edits") << true << true << QList<int>{no} << 0 << true;
    QTest::newRow("cancel_button_cancel_stays") << true << false << QList<int>{cancel} << 0 << false;
    QTest::newRow("escape_cancel_stays") << true << true << QList<int>{cancel} << 0 << false;
    QTest::newRow("yes_saved_closes") << true << false << QList<int>{yes} << int(TSaveTextForm::SeparateFile) << true;
    QTest::newRow("yes_without_save_stays") << true << true << QList<int>{yes} << int(TSaveTextForm::Cancel) << false;
}

void TextWindowsTest::leavingWithEditsAsks()
{
    QFETCH(bool, edit);
    QFETCH(bool, escape);
    QFETCH(QList<int>, answer);
    QFETCH(int, choice);
    QFETCH(bool, closes);
    EditorRig rig({"Alpha", "Beta"});
    TEdTextForm& f = *rig.form;
    f.show();
    if (edit)
        typeInto(f.MmText, QStringLiteral("Omega"));
    const QString out = qstr(rig.scratch.dir.file("kept.str"));
    for (int a : answer)
        rig.services.answers.push_back(static_cast<Answer>(a));
    // The save dialog, and for SeparateFile the file name, are queued only after a Yes, the one
    // answer that leads to saving.
    if (!answer.isEmpty() && answer.front() == int(Answer::Yes)) {
        rig.services.dialogs.push_back([choice](QDialog&) { return choice; });
        if (choice == TSaveTextForm::SeparateFile)
            rig.services.fileNames.push_back(out);
    }
    if (escape)
        QTest::keyClick(&f, Qt::Key_Escape);
    else
        f.BtCancel->click();

    const auto asked = rig.services.callsOf(Call::Question);
    // The number of questions equals the answers queued: none when unchanged, one otherwise.
    QCOMPARE(asked.size(), std::size_t(answer.size()));
    if (!asked.empty()) {
        QCOMPARE(asked.at(0).text, QStringLiteral("Entry #7 was modified. Save changes ?"));
        QCOMPARE(asked.at(0).buttons, Buttons::YesNoCancel);
    }
    QCOMPARE(f.isVisible(), !closes);
    // The output file exists exactly when SeparateFile was chosen.
    QCOMPARE(QFileInfo::exists(out), choice == TSaveTextForm::SeparateFile);
    if (QFileInfo::exists(out))
        QVERIFY(qt::readFile(out.toStdString()) == table({"Omega", "Beta"}));
    // When the editor stays open, the edit is still in the memo.
    if (!closes)
        QCOMPARE(f.MmText->toPlainText(), QStringLiteral("Omega"));
    QVERIFY2(rig.services.allAnswered(), qPrintable(rig.services.describeLeftovers()));
}

void TextWindowsTest::zeroByteWarningAndEmptyTable()
{
    EditorRig rig({"Plain"});
    // A string holding a 0 byte: made by hand, as the display form cannot enter it.
    Bytes entry = table({"ab", "x"});
    entry[entry.size() - 4] = 0;   // "a\0" with its terminator: a 0 byte inside string 1
    qt::writeFile(rig.entryFile.toStdString(), entry);
    // Loaded as entry 3; the 0 byte triggers the warning and shows as `<0>`.
    QVERIFY(rig.form->load(rig.entryFile, 3));
    QCOMPARE(rig.services.messages(),
        QStringList{QStringLiteral("This text contains <0> characters - make sure you don't delete these !")});
    QCOMPARE(rig.form->MmText->toPlainText(), QStringLiteral("a<0>"));

    // An empty table loads with no rows, no current row and an empty memo.
    qt::writeFile(rig.entryFile.toStdString(), table({}));
    QVERIFY(rig.form->load(rig.entryFile, 3));
    QCOMPARE(rig.form->LbStrings->count(), 0);
    QCOMPARE(rig.form->LbStrings->currentRow(), -1);
    QVERIFY(rig.form->MmText->toPlainText().isEmpty());

    // A file that is no text table: the message, and nothing to edit.
    rig.services.calls.clear();
    // Three bytes that form no table: load returns false and shows one message.
    qt::writeFile(rig.entryFile.toStdString(), Bytes{9, 0, 1});
    QVERIFY(!rig.form->load(rig.entryFile, 3));
    QCOMPARE(rig.services.messages().size(), 1);
}

void TextWindowsTest::referenceWindowWordWrapAndHelp()
{
    EditorRig rig({"Alpha"});
    TEdTextForm& f = *rig.form;
    f.show();
    // Checking the box opens a read-only reference window.
    f.CbReference->setChecked(true);
    QVERIFY(f.ReferenceForm->isVisible());
    QCOMPARE(f.ReferenceForm->windowTitle(), QStringLiteral("Control char reference"));
    QVERIFY(f.ReferenceForm->MmReference->isReadOnly());
    QVERIFY(f.ReferenceForm->MmReference->toPlainText().contains(QStringLiteral("Carriage Return")));
    // Closing the reference unchecks the box.
    f.ReferenceForm->close();
    QVERIFY(!f.CbReference->isChecked());
    // Checking and then unchecking the box hides the window again.
    f.CbReference->setChecked(true);
    f.CbReference->setChecked(false);
    QVERIFY(!f.ReferenceForm->isVisible());

    // Word wrap starts on, following the widget width.
    QCOMPARE(f.MmText->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    f.CbWordWrap->setChecked(false);
    QCOMPARE(f.MmText->lineWrapMode(), QPlainTextEdit::NoWrap);

    f.BtHelp->click();
    QCOMPARE(rig.services.callsOf(Call::Help).at(0).topic, 50);
}

void TextWindowsTest::screenshotOfTheDemoTexts()
{
    // Starts on an empty table, then loads the demo text entry as entry 4.
    EditorRig rig({});
    qt::writeFile(rig.entryFile.toStdString(), demo::textEntry());
    TEdTextForm& f = *rig.form;
    QVERIFY(f.load(rig.entryFile, 4));
    QCOMPARE(f.LbStrings->count(), 14);
    // A fixed size keeps the screenshot's dimensions the same on every run.
    f.resize(720, 480);
    f.show();
    f.LbStrings->setCurrentRow(3);
    QApplication::processEvents();
    QCOMPARE(f.MmText->toPlainText().count(QLatin1Char('\n')), 3);   // split after every <LF>
    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    QVERIFY(f.grab().save(folder + QStringLiteral("/text-editor.png")));
}

QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, TextWindowsTest)

#include "TextWindowsTest.moc"
