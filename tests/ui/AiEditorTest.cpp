// The AI editor over the demo archive's entry 277 and the AIEd.ini and
// aidefs.inc the program ships: a whole editing run (load, change a value,
// generate a source, compile, replace, save), the value dialogs of the
// listings, compile errors, the questions on leaving, the settings it keeps,
// and its place in the main window.
#include "DemoAi.h"
#include "DemoArchive.h"
#include "support/DemoFixture.h"

#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"
#include "ai/AiEntry.h"
#include "ai/AiListing.h"
#include "archive/DirectIO.h"
#include "base/ByteReader.h"
#include "base/Ini.h"
#include "ui/ai/AIEd.h"
#include "ui/ai/AiSourceHighlighter.h"
#include "ui/app/Application.h"
#include "ui/common/ChoiceDlg.h"
#include "ui/common/Ed278ESave.h"
#include "ui/common/IntDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
using quarvane::test::readFile;
using quarvane::test::writeFile;

namespace {

// The program's data folder, found relative to the test data folder. AIEd.ini and aidefs.inc are
// copied or read from here.
const QString kDataDir = QDir::cleanPath(QStringLiteral(QUARVANE_TEST_DATA "/../../data"));

// The demo entry's AIs (see tools/DemoAi.cpp): AI 0 the land attack with
// its program inline, AI 1 the passive AI that shares nothing, AI 3 a human
// campaign AI whose item list the other odd AIs share.
constexpr int kLandAttack = 0;
constexpr int kPassive = 1;
constexpr int kHuman = 3;
// An odd AI other than kHuman. Checking it shows that a change to AI 3's item list reaches the AIs
// that share that list.
constexpr int kHumanToo = 5;

std::string stdText(const QString& s)
{
    return s.toStdString();
}

// The editor over scratch folders: the shipped files beside the "program",
// the demo entry as a file and the demo archive for the direct dialog.
struct AiRig {
    // Provides the program folder the shipped files are copied into, and the folder for the entry,
    // the archive and the files the tests save.
    ScratchEnvironment scratch;
    // Answers the editor's dialogs, questions and file choices from queues the tests fill before
    // each click. It also records every call and message.
    ScriptedServices services;
    QString ini = QDir(scratch.env.programDir).filePath(QStringLiteral("AIEd.ini"));
    // The user's copy of the settings; the editor is created with it as its last argument.
    // settingsGoToTheUsersCopy shows the settings land here while the shipped ini stays unchanged.
    QString userIni = qstr(scratch.dir.file("config/AIEd.ini"));
    QString entryFile = qstr(scratch.dir.file("ai.277"));
    QString archive = qstr(scratch.dir.file("MAINDAT.WAR"));
    std::unique_ptr<TAIEdForm> form;

    AiRig()
    {
        // Copies both shipped files beside the program. It gives each copy owner read and write
        // permission, whatever the source file had.
        for (const char* name : {"AIEd.ini", "aidefs.inc"}) {
            const QString to = QDir(scratch.env.programDir).filePath(QLatin1String(name));
            QFile::copy(QDir(kDataDir).filePath(QLatin1String(name)), to);
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        }
        writeFile(entryFile.toStdString(), demo::aiEntry());
        writeFile(archive.toStdString(), quarvane::test::demoArchiveBytes());
        // If create returns null, the run stops with what the editor reported, since no test can
        // go on without the form.
        form = TAIEdForm::create(services, ini, scratch.env.programDir, QStringLiteral("help.html"), nullptr, userIni);
        if (!form)
            qFatal("the editor did not open: %s", qPrintable(services.messages().join(QLatin1Char('\n'))));
        form->show();
    }

    // The demo entry is small enough for the version question: "No" keeps
    // all of its AIs.
    void expectAnalysis() { services.answers.push_back(Answer::No); }

    // The file name and the version answer are queued before the click, because the open dialog
    // and the question come while the click is handled.
    void loadFile()
    {
        services.fileNames.push_back(entryFile);
        expectAnalysis();
        form->BtLoad278->click();
    }

    void select(int slot)
    {
        // Finds the combo item by its data, the slot, not by its row. The compiled AI's slot has
        // an item too.
        form->ComboAINames->setCurrentIndex(form->ComboAINames->findData(slot));
        QCOMPARE(form->selectedSlot(), slot);
    }

    // The row of the first line of list containing text; -1 when none.
    static int rowOf(const QListWidget* list, const QString& text)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().contains(text))
                return i;
        return -1;
    }

    // Answers the next integer dialog with text; the caption it had lands in caption.
    void answerInt(const QString& text, QString* caption = nullptr)
    {
        // The lambda runs when the editor shows its next dialog; it fills in the value, clicks OK
        // and returns the dialog's result. The cast assumes that dialog is the integer dialog.
        services.dialogs.push_back([text, caption](QDialog& d) {
            auto& dialog = static_cast<TIntDlgForm&>(d);
            if (caption)
                *caption = dialog.windowTitle();
            dialog.EdValue->setText(text);
            dialog.BtOk->click();
            return dialog.result();
        });
    }

    // Answers the next choice dialog by picking row; the preset row and the
    // choices land in preset and choices.
    void answerChoice(int row, int* preset = nullptr, QStringList* choices = nullptr)
    {
        services.dialogs.push_back([row, preset, choices](QDialog& d) {
            auto& dialog = static_cast<TChoiceDlgForm&>(d);
            if (preset)
                *preset = dialog.ListChoices->selectedItems().isEmpty() ? -1 : dialog.ListChoices->currentRow();
            if (choices)
                for (int i = 0; i < dialog.ListChoices->count(); ++i)
                    *choices << dialog.ListChoices->item(i)->text();
            dialog.ListChoices->setCurrentRow(row);
            dialog.BtOk->click();
            return dialog.result();
        });
    }

    // Modifies the line of list that contains text, through "&Modify".
    void modify(QListWidget* list, const QString& text)
    {
        // Checks the radio button that shows this list first, so the list is the one on display
        // and the Modify button works on it.
        QRadioButton* show = list == form->CodeList ? form->RbShowProg : list == form->W1List ? form->RbShowW1 : form->RbShowW2;
        show->setChecked(true);
        const int row = rowOf(list, text);
        QVERIFY2(row >= 0, qPrintable(text));
        list->setCurrentRow(row);
        // Fails the test if the line found cannot be modified, before any queued dialog would go
        // unused.
        QVERIFY(form->BtModify->isEnabled());
        form->BtModify->click();
    }
};

// The sources of the valid AIs 0..82 of an entry: what each AI does,
// whatever offsets its parts have.
std::vector<std::vector<std::string>> sourcesOf(const ai::Bytes& entry)
{
    // Definitions come from the shipped ini, not the scratch copy, so both entries are described
    // by the same names.
    auto defs = ai::loadAiDefinitions(stdText(QDir(kDataDir).filePath(QStringLiteral("AIEd.ini")))).defs;
    const ai::AiRecords records = ai::analyseAiEntry(entry, false);
    std::vector<std::vector<std::string>> sources;
    for (int i = 0; i < ai::kAiCount; ++i)
        sources.push_back(records[static_cast<std::size_t>(i)].valid
                ? ai::createAiSource({entry, {}, records}, i, defs, ai::Style::Human)
                : std::vector<std::string>{});
    return sources;
}

} // namespace

// The slots are run by the window-test macro at the end of the file under the program's
// Application.
class AiEditorTest : public QObject {
    Q_OBJECT
private slots:
    void wholeEditingRunKeepsTheOtherAis();
    void valueDialogsWriteTheirValues();
    void displayOptionsRelistKeepingTheLine();
    void compileErrorMovesTheCursor();
    void failedLoadDropsTheEntry();
    void leavingAsksAboutEntryAndSource_data();
    void leavingAsksAboutEntryAndSource();
    void settingsGoToTheUsersCopy();
    void setPudAiOpensTheRegisteredDialog();
    void highlighterNamesThePartsOfALine();
    void toolsMenuOpensTheEditor();
    void screenshotOfTheAiEditor();
};

void AiEditorTest::wholeEditingRunKeepsTheOtherAis()
{
    AiRig rig;
    TAIEdForm& f = *rig.form;
    QCOMPARE(f.windowTitle(), QStringLiteral("Artificial Intelligence Editor"));
    // Before any load: no entry, no compiled data, and the direct dialog already set to entry 277.
    QCOMPARE(f.StatusPanel0->text(), QStringLiteral("Entry #277: not loaded"));
    QCOMPARE(f.StatusPanel1->text(), QStringLiteral("Compiled data: none"));
    QCOMPARE(f.DirectForm->EdEntry->text(), QStringLiteral("277"));
    // Save, direct save and the AI combo stay disabled until an entry is loaded.
    QVERIFY(!f.BtSave->isEnabled() && !f.BtDirectSave->isEnabled() && !f.ComboAINames->isEnabled());
    QCOMPARE(f.ComboAINames->count(), 0);

    // Straight out of the archive; AI 0 comes first.
    const ai::Bytes original = demo::aiEntry();
    rig.expectAnalysis();
    // The direct dialog is pointed at the scratch archive and loads from it.
    rig.services.dialogs.push_back([&rig](QDialog& d) {
        auto& direct = static_cast<TEd278ESaveForm&>(d);
        direct.EdMaindat->setText(rig.archive);
        direct.BtLoad->click();
        return direct.result();
    });
    f.BtDirectLoad->click();
    // The first question asked is the old-version question. The No queued by expectAnalysis keeps
    // all of the entry's AIs.
    QCOMPARE(rig.services.callsOf(Call::Question).at(0).text, QString::fromStdString(std::string(ai::kOldVersionQuestion)));
    QVERIFY(f.entry() && *f.entry() == original);
    QCOMPARE(f.StatusPanel0->text(), QStringLiteral("Entry #277: %1 bytes").arg(original.size()));
    QCOMPARE(f.ComboAINames->count(), ai::kAiCount);
    QCOMPARE(f.selectedSlot(), 0);
    QCOMPARE(f.ComboAINames->currentText(), QStringLiteral("Land Attack"));
    QVERIFY(f.BtSave->isEnabled() && f.BtDirectSave->isEnabled());

    // The passive AI sleeps 1000 in its loop: 1500 now.
    rig.select(kPassive);
    QCOMPARE(f.CodeList->item(0)->text(), QStringLiteral(";----  This Program is only used by the selected AI"));
    QString caption;
    // The answer is queued before modify, since modify clicks the button that opens the dialog.
    rig.answerInt(QStringLiteral("1500"), &caption);
    rig.modify(f.CodeList, QStringLiteral("sleep 1000"));
    QCOMPARE(caption, QStringLiteral("New sleep time"));
    // Row 0 is the heading line, so any match has to be below it.
    QVERIFY(AiRig::rowOf(f.CodeList, QStringLiteral("sleep 1500")) > 0);
    QVERIFY(f.isModified());
    QCOMPARE(f.StatusPanel0->text(), QStringLiteral("Entry #277: %1 bytes (* modified *)").arg(original.size()));

    // Its source, compiled: the compiled AI is one more choice and the
    // entry is not changed by it.
    f.BtCreateSrc->click();
    QCOMPARE(f.Pages->currentIndex(), 1);
    QCOMPARE(f.SourceMemo->document()->firstBlock().text(), QStringLiteral("#include aidefs.inc"));
    QVERIFY(f.SourceMemo->toPlainText().contains(QStringLiteral("\tsleep 1500")));
    QCOMPARE(f.LbSrcFile->text(), QStringLiteral("* unnamed"));
    const ai::Bytes edited = *f.entry();
    // A successful compile goes back to page 0, adds the compiled AI as one more choice, and
    // selects it. The entry stays as it was.
    f.BtCompile->click();
    QCOMPARE(f.Pages->currentIndex(), 0);
    QVERIFY(!f.compiled().empty());
    QCOMPARE(f.StatusPanel1->text(), QStringLiteral("Compiled data: %1 bytes").arg(f.compiled().size()));
    QCOMPARE(f.StatusBar->currentMessage(), QStringLiteral("Source compiled successfully."));
    QCOMPARE(f.selectedSlot(), ai::kCompiledSlot);
    QCOMPARE(f.ComboAINames->count(), ai::kAiCount + 1);
    QCOMPARE(f.ComboAINames->currentText(), QStringLiteral("Compiled AI"));
    // Replace stays disabled while the compiled AI itself is selected; it needs an AI of the entry
    // as its target.
    QVERIFY(!f.BtReplaceAI->isEnabled());
    QVERIFY(*f.entry() == edited);
    QCOMPARE(f.StatusPanel0->text(), QStringLiteral("Entry #277: %1 bytes (* modified *)").arg(original.size()));

    // In place of the passive AI, which shared nothing; the same AI stays
    // selected.
    rig.select(kPassive);
    QVERIFY(f.BtReplaceAI->isEnabled());
    f.BtReplaceAI->click();
    // The version question came once, at the load.
    QCOMPARE(rig.services.callsOf(Call::Question).size(), std::size_t(1));
    QCOMPARE(f.selectedSlot(), kPassive);
    // Its 7-byte header went with it; the block brings a 4-byte one.
    QCOMPARE(f.entry()->size(), original.size() - 3);
    QVERIFY(f.isModified());
    QVERIFY(AiRig::rowOf(f.CodeList, QStringLiteral("sleep 1500")) > 0);

    const QString saved = qstr(rig.scratch.dir.file("saved.277"));
    rig.services.fileNames.push_back(saved);
    // Save asks for a file with overwrite confirmation. A successful save clears the modified
    // mark.
    f.BtSave->click();
    const FileRequest request = rig.services.callsOf(Call::SaveFile).back().file;
    QCOMPARE(request.title, QStringLiteral("Save entry #277 as"));
    QVERIFY(request.confirmOverwrite);
    QVERIFY(!f.isModified());
    QCOMPARE(f.StatusPanel0->text(), QStringLiteral("Entry #277: %1 bytes").arg(original.size() - 3));
    QVERIFY(rig.services.allAnswered());
    QVERIFY2(rig.services.messages().isEmpty(), qPrintable(rig.services.messages().join(QLatin1Char('\n'))));

    // And straight into the archive's entry, which has room for it.
    rig.services.dialogs.push_back([&rig](QDialog& d) {
        auto& direct = static_cast<TEd278ESaveForm&>(d);
        direct.EdMaindat->setText(rig.archive);
        direct.BtSave->click();
        return direct.result();
    });
    // The direct save writes into the archive's entry 277. directLoad reads that entry back to
    // compare it with the editor's.
    f.BtDirectSave->click();
    QVERIFY(directLoad(rig.archive.toStdString(), 277) == *f.entry());

    // Every other AI does what it did; the passive one sleeps 1500.
    const auto before = sourcesOf(original);
    const auto after = sourcesOf(readFile(saved.toStdString()));
    for (int i = 0; i < ai::kAiCount; ++i) {
        if (i == kPassive)
            continue;
        QVERIFY2(after[static_cast<std::size_t>(i)] == before[static_cast<std::size_t>(i)], qPrintable(QString::number(i)));
    }
    // The passive AI's expected source is its old source with only the tab-indented sleep line
    // changed.
    auto expected = before[kPassive];
    for (std::string& line : expected)
        if (line == "\tsleep 1000")
            line = "\tsleep 1500";
    QVERIFY(after[kPassive] == expected);

    // The same entry back from the file.
    rig.services.fileNames.push_back(saved);
    rig.expectAnalysis();
    f.BtLoad278->click();
    QVERIFY(*f.entry() == readFile(saved.toStdString()));
    QCOMPARE(rig.services.callsOf(Call::OpenFile).back().file.title, QStringLiteral("Open entry #277"));
    QCOMPARE(f.ComboAINames->count(), ai::kAiCount + 1);
    QVERIFY(rig.services.allAnswered());
}

void AiEditorTest::valueDialogsWriteTheirValues()
{
    AiRig rig;
    TAIEdForm& f = *rig.form;
    // The passive AI's aggressiveness is made 7, a value with no choice.
    ai::Bytes entry = demo::aiEntry();
    const ai::AiRecords records = ai::analyseAiEntry(entry, false);
    // The aggressiveness value is the byte at program + 8, and the byte before it is checked to be
    // the aggressiveness variable. The value 7 matches neither choice.
    const std::size_t aggressiveness = records[kPassive].program + 8;
    QCOMPARE(int(entry[aggressiveness - 1]), ai::kAggressivenessVariable);
    entry[aggressiveness] = 7;
    writeFile(rig.entryFile.toStdString(), entry);
    rig.loadFile();
    rig.select(kPassive);

    int preset = 0;
    QStringList choices;
    // Row 1, "High aggressiveness", writes 255. The preset is -1 because 7 matches no choice.
    rig.answerChoice(1, &preset, &choices);
    rig.modify(f.CodeList, QStringLiteral("aggression  = 7"));
    QCOMPARE(preset, -1);
    QCOMPARE(choices, QStringList({QStringLiteral("Low aggressiveness"), QStringLiteral("High aggressiveness")}));
    QCOMPARE(int((*f.entry())[aggressiveness]), 255);
    QVERIFY(AiRig::rowOf(f.CodeList, QStringLiteral("aggr_high")) > 0);

    // Now preset to "High"; the strategy offers off and on.
    rig.answerChoice(0, &preset);
    // With 255 the dialog opens on High (row 1). Row 0, Low, writes 0.
    rig.modify(f.CodeList, QStringLiteral("aggr_high"));
    QCOMPARE(preset, 1);
    QCOMPARE(int((*f.entry())[aggressiveness]), 0);
    choices.clear();
    rig.answerChoice(1, &preset, &choices);
    rig.modify(f.CodeList, QStringLiteral("strat_off"));
    QCOMPARE(preset, 0);
    QCOMPARE(choices, QStringList({QStringLiteral("Strategy off"), QStringLiteral("Strategy on")}));
    // The strategy value is 3 bytes before the aggressiveness value. Row 1, "Strategy on", writes
    // 1 there.
    QCOMPARE(int((*f.entry())[aggressiveness - 3]), 1);

    // A rate of -1 is disabled.
    const int rateRow = AiRig::rowOf(f.W2List, QStringLiteral("rate_2"));
    QVERIFY(!f.W2List->item(rateRow)->text().contains(QStringLiteral("disabled")));
    // Entering -1 stores kRateDisabled in the rate's 16-bit word, and the line then says the rate
    // is disabled.
    rig.answerInt(QStringLiteral("-1"));
    rig.modify(f.W2List, QStringLiteral("rate_2"));
    QVERIFY(f.W2List->item(rateRow)->text().contains(QStringLiteral("rate_2 disabled")));
    QCOMPARE(loadU16le(&(*f.entry())[records[kPassive].rates + 4]), ai::kRateDisabled);

    // The wait types: the land attack waits for its keep first.
    rig.select(kLandAttack);
    choices.clear();
    // The wait type dialog offers seven types, the last with a label for an unknown type. Row 1
    // turns wait_keep into wait_castle.
    rig.answerChoice(1, &preset, &choices);
    rig.modify(f.CodeList, QStringLiteral("wait_keep"));
    QCOMPARE(preset, 0);
    QCOMPARE(choices.size(), 7);
    QCOMPARE(choices.at(6), QStringLiteral("wait type 7 (unknown, but exists)"));
    QVERIFY(AiRig::rowOf(f.CodeList, QStringLiteral("wait_castle")) > 0);

    // An item changed through a build line changes the list every sharer
    // uses: the human campaign AIs share theirs.
    rig.select(kHuman);
    // The first row of the human AI's item list names the AIs that use it.
    QVERIFY(f.W1List->item(0)->text().contains(QStringLiteral("used by")));
    // Picking row 77 sets the item; the dialog opened on row 5, the current item of the line.
    rig.answerChoice(77, &preset);
    rig.modify(f.CodeList, QStringLiteral("item_5 "));
    QCOMPARE(preset, 5);
    QVERIFY(AiRig::rowOf(f.W1List, QStringLiteral("Item 77")) > 0);
    QVERIFY(AiRig::rowOf(f.CodeList, QStringLiteral("item_77")) > 0);
    // kHumanToo shows Item 77 as well, so the shared list was changed, not a copy.
    rig.select(kHumanToo);
    QVERIFY(AiRig::rowOf(f.W1List, QStringLiteral("Item 77")) > 0);

    // Jumps and headings are not modifiable; a cancelled dialog changes nothing.
    f.RbShowProg->setChecked(true);
    // The heading row and goto lines leave Modify disabled.
    f.CodeList->setCurrentRow(0);
    QVERIFY(!f.BtModify->isEnabled());
    f.CodeList->setCurrentRow(AiRig::rowOf(f.CodeList, QStringLiteral("goto $")));
    QVERIFY(!f.BtModify->isEnabled());
    const ai::Bytes kept = *f.entry();
    // The rejected dialog comes from the Return key on a sleep line, which opens the same dialog
    // as Modify. The entry stays as it was.
    rig.services.dialogs.push_back([](QDialog&) { return int(QDialog::Rejected); });
    f.CodeList->setCurrentRow(AiRig::rowOf(f.CodeList, QStringLiteral("sleep")));
    QTest::keyClick(f.CodeList, Qt::Key_Return);
    QVERIFY(*f.entry() == kept);
    QVERIFY(rig.services.allAnswered());
    QVERIFY2(rig.services.messages().isEmpty(), qPrintable(rig.services.messages().join(QLatin1Char('\n'))));
}

void AiEditorTest::displayOptionsRelistKeepingTheLine()
{
    AiRig rig;
    TAIEdForm& f = *rig.form;
    rig.loadFile();
    rig.select(kLandAttack);
    const int row = AiRig::rowOf(f.CodeList, QStringLiteral("wait_keep"));
    f.CodeList->setCurrentRow(row);
    // Switching the names to Orc keeps the selected row; the same line now reads wait_stronghold
    // and can still be modified.
    f.RbOrc->setChecked(true);
    QCOMPARE(f.CodeList->currentRow(), row);
    QVERIFY(f.CodeList->item(row)->text().contains(QStringLiteral("wait_stronghold")));
    QVERIFY(f.BtModify->isEnabled());

    // Without the expansion each build instruction is one maxitem line.
    f.CbLookupItems->setChecked(false);
    QVERIFY(AiRig::rowOf(f.CodeList, QStringLiteral("maxitem      = ")) > 0);
    // With opcodes shown, each instruction line starts with its "$" offset and its bytes.
    f.CbOpcodes->setChecked(true);
    QVERIFY(f.CodeList->item(1)->text().startsWith(QStringLiteral("$")));
    QVERIFY(f.CodeList->item(1)->text().contains(QStringLiteral(": 00 22 ")));

    // The style of the names keeps the AI; another AI starts at the top
    // without a selection.
    f.RbVorbelt->setChecked(true);
    QCOMPARE(f.ComboAINames->currentText(), QStringLiteral("AI 0 - Land Attack"));
    QCOMPARE(f.selectedSlot(), kLandAttack);
    // Selecting another AI clears the row selection, so Modify is disabled.
    rig.select(kPassive);
    QCOMPARE(f.CodeList->currentRow(), -1);
    QVERIFY(!f.BtModify->isEnabled());
    f.RbShowW2->setChecked(true);
    QCOMPARE(f.ListStack->currentWidget(), f.W2List);
    // The W2 list has a heading plus one row per rate.
    QCOMPARE(f.W2List->count(), 1 + ai::kRateCount);
}

void AiEditorTest::compileErrorMovesTheCursor()
{
    AiRig rig;
    TAIEdForm& f = *rig.form;
    // A new source is the 44-line template. It is named "unnamed" without the star, since nothing
    // has been edited yet.
    f.ActNewSource->trigger();
    QCOMPARE(f.SourceMemo->document()->blockCount(), 44);
    QCOMPARE(f.LbSrcFile->text(), QStringLiteral("unnamed"));
    QVERIFY(!f.isSourceModified());

    // A value missing in line 5.
    f.SourceMemo->setPlainText(QStringLiteral("#include aidefs.inc\nProgram:\nLoop:\n\tsleep 1\n\tVAR 13 =   ; soon\n\tgoto Loop"));
    f.BtCompile->click();
    QCOMPARE(rig.services.messages().size(), qsizetype(1));
    QCOMPARE(rig.services.messages().at(0),
        QStringLiteral("Error compiling (line #5): Missing value in assignment:\n\"\tVAR 13 =   ; soon\""));
    QCOMPARE(f.SourceMemo->textCursor().blockNumber(), 4);
    QCOMPARE(f.SourceMemo->textCursor().selectedText(), QStringLiteral("\tVAR 13 =   ; soon"));
    QCOMPARE(f.StatusPanel1->text(), QStringLiteral("Compiled data: none"));
    QVERIFY(f.compiled().empty());

    // Filled in, it compiles without an entry: only the compiled AI to choose.
    QTextCursor cursor = f.SourceMemo->textCursor();
    // Typing over the selection replaces the faulty line and marks the source as modified.
    cursor.insertText(QStringLiteral("\tVAR 13 = 5"));
    QCOMPARE(f.LbSrcFile->text(), QStringLiteral("* unnamed"));
    // Ctrl+C copies inside the memo and compiles elsewhere.
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.SourceMemo->setFocus();
    f.SourceMemo->selectAll();
    // With the focus in the memo, Ctrl+C only copies and compiles nothing.
    QTest::keyClick(f.SourceMemo, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(f.compiled().empty());
    f.Pages->setCurrentIndex(0);
    f.RbHuman->setFocus();
    // On page 0 the same keys compile. No entry is loaded, so the compiled AI is the only choice,
    // and no new message appears.
    QTest::keyClick(f.RbHuman, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(rig.services.messages().size(), qsizetype(1));
    QCOMPARE(f.ComboAINames->count(), 1);
    QCOMPARE(f.selectedSlot(), ai::kCompiledSlot);
    QVERIFY(f.CodeList->item(0)->text().contains(QStringLiteral("only used by the selected AI")));

    // An error found after the last line goes to the last line, and the
    // compiled AI is gone again.
    f.SourceMemo->setPlainText(QStringLiteral("#include aidefs.inc\nProgram:\nRates:\n\trate_1 50"));
    f.BtCompile->click();
    QCOMPARE(rig.services.messages().back(), QStringLiteral("Error compiling (line #5): No instructions found in source."));
    QCOMPARE(f.SourceMemo->textCursor().blockNumber(), 3);
    // The failed compile drops the earlier compiled AI, so the combo is empty and nothing is
    // selected.
    QCOMPARE(f.ComboAINames->count(), 0);
    QCOMPARE(f.selectedSlot(), -1);

    // Saved as a file, the source is named; an include beside it is found.
    const QString source = qstr(rig.scratch.dir.file("mine.txt"));
    rig.services.fileNames.push_back(source);
    // The first save of the source asks for a file, with txt as the default suffix. After it the
    // label shows the path, and the file ends with a newline.
    f.ActSaveSource->trigger();
    QCOMPARE(rig.services.callsOf(Call::SaveFile).back().file.defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(f.LbSrcFile->text(), source);
    QVERIFY(readFile(source.toStdString()) == quarvane::test::bytesOf("#include aidefs.inc\nProgram:\nRates:\n\trate_1 50\n"));
    writeFile(rig.scratch.dir.file("mine.inc"), quarvane::test::bytesOf("#define snooze SLEEP\n"));
    // mine.inc lies beside the saved source, so the include is resolved from the source's folder.
    f.SourceMemo->setPlainText(QStringLiteral("#include mine.inc\nProgram:\nLoop:\n\tsnooze 9\n\tgoto Loop"));
    f.ActSaveSource->trigger();   // under its name, without a dialog
    QCOMPARE(rig.services.callsOf(Call::SaveFile).size(), std::size_t(1));
    f.BtCompile->click();
    // Still two messages: the compile with the include raised no error.
    QCOMPARE(rig.services.messages().size(), qsizetype(2));
    QVERIFY(AiRig::rowOf(f.CodeList, QStringLiteral("sleep 9")) > 0);
    QVERIFY(rig.services.allAnswered());
}

void AiEditorTest::failedLoadDropsTheEntry()
{
    AiRig rig;
    TAIEdForm& f = *rig.form;
    // A good entry is loaded first, so each failure is seen to drop an existing entry.
    rig.loadFile();
    struct Case {
        const char* name;
        std::size_t size;   // 0: no file at all
        QString reason;
    };
    const Case cases[] = {
        {"absent.277", 0, QStringLiteral("No such file or directory")},
        {"huge.277", ai::kMaxEntrySize + 1, QStringLiteral("the file has 65537 bytes; entry #277 holds 65536 at most")},
    };
    for (const Case& c : cases) {
        const QString path = qstr(rig.scratch.dir.file(c.name));
        // A size of 0 writes no file, so that case hits a missing file.
        if (c.size > 0)
            writeFile(path.toStdString(), ai::Bytes(c.size, 0));
        rig.services.fileNames.push_back(path);
        // No answer is queued here: a failed read asks no version question.
        f.BtLoad278->click();
        QCOMPARE(rig.services.messages().back(), QStringLiteral("Error reading file \"%1\": %2").arg(path, c.reason));
        QVERIFY(!f.entry());
        QCOMPARE(f.selectedSlot(), -1);
        QCOMPARE(f.StatusPanel0->text(), QStringLiteral("Entry #277: not loaded"));
        QVERIFY(!f.BtSave->isEnabled() && !f.ComboAINames->isEnabled());
        QCOMPARE(f.CodeList->count(), 0);
        // Reloads the good entry so the next case starts from a loaded editor.
        rig.loadFile();
    }
    QVERIFY(rig.services.allAnswered());
}

void AiEditorTest::leavingAsksAboutEntryAndSource_data()
{
    QTest::addColumn<bool>("entryChanged");
    QTest::addColumn<QList<int>>("answers");   // in the order asked
    QTest::addColumn<bool>("saveChosen");      // for a Yes: a file chosen in the save dialog
    QTest::addColumn<bool>("closes");
    const int yes = int(Answer::Yes), no = int(Answer::No), cancel = int(Answer::Cancel);
    // Cancel, or Yes with the save dialog cancelled, keeps the editor open. When the entry was
    // changed, the source question comes after the entry question.
    QTest::newRow("entry_cancel_stays") << true << QList<int>{cancel} << false << false;
    QTest::newRow("entry_yes_without_save_stays") << true << QList<int>{yes} << false << false;
    QTest::newRow("entry_yes_saved_then_source_no_closes") << true << QList<int>{yes, no} << true << true;
    QTest::newRow("entry_no_then_source_cancel_stays") << true << QList<int>{no, cancel} << false << false;
    QTest::newRow("source_yes_saved_closes") << false << QList<int>{yes} << true << true;
    QTest::newRow("source_yes_without_save_stays") << false << QList<int>{yes} << false << false;
}

void AiEditorTest::leavingAsksAboutEntryAndSource()
{
    QFETCH(bool, entryChanged);
    QFETCH(QList<int>, answers);
    QFETCH(bool, saveChosen);
    QFETCH(bool, closes);
    AiRig rig;
    TAIEdForm& f = *rig.form;
    rig.loadFile();
    rig.select(kPassive);
    // Only changing the sleep value modifies the entry, while the created source is always
    // modified. So the flag decides which question comes first.
    if (entryChanged) {
        rig.answerInt(QStringLiteral("7"));
        rig.modify(f.CodeList, QStringLiteral("sleep 1000"));
    }
    f.BtCreateSrc->click();
    QVERIFY(f.isSourceModified());
    const QString saved = qstr(rig.scratch.dir.file("left.out"));
    // Each Yes is followed by a save dialog, which gets the file or nullopt, that is, the dialog
    // cancelled.
    for (int a : answers) {
        rig.services.answers.push_back(static_cast<Answer>(a));
        if (a == int(Answer::Yes))
            rig.services.fileNames.push_back(saveChosen ? std::optional<QString>(saved) : std::nullopt);
    }
    f.BtExit->click();
    const auto asked = rig.services.callsOf(Call::Question);
    QCOMPARE(asked.size(), std::size_t(answers.size()) + 1);   // the version question at the load
    // The first question on leaving is about the entry when it changed, and about the source
    // otherwise.
    QCOMPARE(asked.at(1).text, entryChanged ? QStringLiteral("Entry #277 was modified. Save changes ?")
                                            : QStringLiteral("Source code was modified. Save changes ?"));
    QCOMPARE(asked.at(1).buttons, Buttons::YesNoCancel);
    if (answers.size() > 1)
        QCOMPARE(asked.at(2).text, QStringLiteral("Source code was modified. Save changes ?"));
    QCOMPARE(f.isVisible(), !closes);
    // The file is written only when a Yes was followed by a chosen file.
    QCOMPARE(QFileInfo::exists(saved), saveChosen);
    QVERIFY(rig.services.allAnswered());

    // Edits to the compiled AI alone never ask about the entry.
    if (!entryChanged && !closes) {
        // The source is still modified, so leaving asks about it again. The queued Yes and file
        // name answer that, and the editor closes.
        rig.services.fileNames.push_back(saved);
        rig.services.answers.push_back(Answer::Yes);
        f.BtCompile->click();
        rig.answerInt(QStringLiteral("9"));
        // Edits made to the compiled AI leave the entry's modified mark unset.
        rig.modify(f.CodeList, QStringLiteral("sleep 1000"));
        QVERIFY(!f.isModified());
        f.BtExit->click();
        QVERIFY(!f.isVisible());
        QVERIFY(rig.services.allAnswered());
    }
}

void AiEditorTest::settingsGoToTheUsersCopy()
{
    AiRig rig;
    TAIEdForm& f = *rig.form;
    // The defaults: item lookup on, opcodes off, Blizzard names and Human style.
    QVERIFY(f.CbLookupItems->isChecked() && !f.CbOpcodes->isChecked() && f.RbBlizzard->isChecked() && f.RbHuman->isChecked());
    rig.loadFile();
    f.RbVorbelt->setChecked(true);
    f.RbOrc->setChecked(true);
    f.CbOpcodes->setChecked(true);
    f.CbLookupItems->setChecked(false);
    f.DirectForm->EdMaindat->setText(rig.archive);
    const ai::Bytes shipped = readFile(rig.ini.toStdString());
    // Leaving writes the settings to the user's copy and leaves the shipped ini byte for byte as
    // it was.
    f.BtExit->click();
    QVERIFY(!f.isVisible());
    QVERIFY(readFile(rig.ini.toStdString()) == shipped);

    // The choices and paths are in the Environment section under these keys, stored as 1 or 0 for
    // the options.
    const IniFile ini = IniFile::load(rig.userIni.toStdString());
    const std::pair<const char*, QString> expected[] = {{"Maindat", rig.archive}, {"Entry277", rig.entryFile},
        {"VorStyle", QStringLiteral("1")}, {"Orc", QStringLiteral("1")}, {"Opcodes", QStringLiteral("1")},
        {"IItemD", QStringLiteral("0")}};
    for (const auto& [key, value] : expected)
        QCOMPARE(qstr(ini.readString("Environment", key, "")), value);
    // The copy keeps the definitions.
    QVERIFY(ini.contains("AI-Names", "$53"));

    // A second editor created from the user's copy restores every choice, the archive path and the
    // entry number.
    auto again = TAIEdForm::create(rig.services, rig.userIni, rig.scratch.env.programDir, QString());
    again->show();
    QVERIFY(again->RbVorbelt->isChecked() && again->RbOrc->isChecked());
    QVERIFY(again->CbOpcodes->isChecked() && !again->CbLookupItems->isChecked());
    QCOMPARE(again->DirectForm->EdMaindat->text(), rig.archive);
    QCOMPARE(again->DirectForm->EdEntry->text(), QStringLiteral("277"));
    // Cancelling the open dialog shows that its preset is the entry file loaded in the first
    // editor.
    rig.services.fileNames.push_back(std::nullopt);
    again->BtLoad278->click();
    QCOMPARE(rig.services.callsOf(Call::OpenFile).back().file.preset, rig.entryFile);
    QVERIFY(rig.services.allAnswered());
}

void AiEditorTest::setPudAiOpensTheRegisteredDialog()
{
    AiRig rig;
    TAIEdForm& f = *rig.form;
    // The button stays disabled until a player dialog is registered. Clicking it then calls the
    // registered function with the editor as parent.
    QVERIFY(!f.BtSetPUDAI->isEnabled());
    QWidget* opened = nullptr;
    f.setPudPlayersDialog([&opened](QWidget* parent) { opened = parent; });
    QVERIFY(f.BtSetPUDAI->isEnabled());
    f.BtSetPUDAI->click();
    QCOMPARE(opened, static_cast<QWidget*>(&f));

    // A broken definition line is reported; the editor opens with the rest.
    const QString broken = qstr(rig.scratch.dir.file("broken.ini"));
    // The [Vars] line has no name before '='. It is reported, and the editor still opens with the
    // other lines.
    writeFile(broken.toStdString(), quarvane::test::bytesOf("[AI-Names]\n$00=First\n[Vars]\n=oops\n"));
    auto partly = TAIEdForm::create(rig.services, broken, rig.scratch.env.programDir, QString());
    QVERIFY(partly);
    QCOMPARE(rig.services.messages().back(), QStringLiteral("Invalid line in \"AIEd.ini\": =oops"));
    // Without its ini the editor does not open.
    QVERIFY(!TAIEdForm::create(rig.services, qstr(rig.scratch.dir.file("none.ini")), QString(), QString()));
    QVERIFY(rig.services.messages().back().startsWith(QStringLiteral("Error reading file \"")));
}

void AiEditorTest::highlighterNamesThePartsOfALine()
{
    using K = AiSourceHighlighter::Kind;
    QTextDocument document;
    AiSourceHighlighter h(&document);
    // definedNames takes the names from #define lines in any case and after leading spaces, so
    // both build and strat_on become known words.
    h.setWords(AiSourceHighlighter::definedNames(QStringLiteral("; words\n#define build DO\n  #DEFINE strat_on VAR 12 = 1\n")));
    struct Case {
        const char* name;
        QString line;
        std::vector<std::pair<QString, K>> parts;   // a piece of the line and its kind
    };
    const Case cases[] = {
        {"statement_number_comment", QStringLiteral("\tVAR 13 = $1F ; set it"),
            {{"VAR", K::Keyword}, {"13", K::Number}, {"$1F", K::Number}, {"; set it", K::Comment}, {"=", K::Plain}}},
        {"label_and_block", QStringLiteral("Loop: sleep 5"), {{"Loop:", K::Label}, {"sleep", K::Keyword}}},
        {"block_name_any_case", QStringLiteral("rates:"), {{"rates:", K::Block}}},
        {"directive_and_defined_words", QStringLiteral("#define strat_on build 7"),
            {{"#define", K::Directive}, {"strat_on", K::Word}, {"build", K::Word}, {"7", K::Number}}},
        {"word_inside_comment_is_comment", QStringLiteral("; build 5"), {{"build", K::Comment}, {"5", K::Comment}}},
        {"unknown_word_is_plain", QStringLiteral("\tbuild item_2"), {{"build", K::Word}, {"item_2", K::Plain}}},
    };
    for (const Case& c : cases) {
        // classify gives one kind per character. Each piece is found by its first occurrence, and
        // every character in it must have the expected kind.
        const std::vector<K> kinds = h.classify(c.line);
        for (const auto& [piece, kind] : c.parts) {
            const qsizetype at = c.line.indexOf(piece);
            for (qsizetype i = at; i < at + piece.size(); ++i)
                QVERIFY2(kinds[static_cast<std::size_t>(i)] == kind, qPrintable(QString::fromLatin1(c.name) + QLatin1Char(' ') + piece));
        }
    }
}

void AiEditorTest::toolsMenuOpensTheEditor()
{
    MainWindowRig rig;
    rig.start();
    // The main window's tool action is enabled before the ini exists.
    QAction* tool = rig.form->action("tool-ai-editor");
    QVERIFY(tool->isEnabled());

    // Without its ini the editor says so and does not open.
    tool->trigger();
    QCOMPARE(rig.services.messages().size(), qsizetype(1));
    QVERIFY2(rig.services.messages().at(0).startsWith(QStringLiteral("Error reading file \"%1")
                 .arg(QDir(rig.scratch.env.programDir).filePath(QStringLiteral("AIEd.ini")))),
        qPrintable(rig.services.messages().at(0)));

    QVERIFY(QFile::copy(QDir(kDataDir).filePath(QStringLiteral("AIEd.ini")),
        QDir(rig.scratch.env.programDir).filePath(QStringLiteral("AIEd.ini"))));
    QString caption;
    bool pud = false;
    // Here the editor opens as a dialog. The lambda records its caption and whether Set PUD AI is
    // enabled, and returns 0 only while no entry is loaded.
    rig.services.dialogs.push_back([&](QDialog& d) {
        auto& editor = static_cast<TAIEdForm&>(d);
        caption = editor.windowTitle();
        pud = editor.BtSetPUDAI->isEnabled();
        return editor.StatusPanel0->text() == QStringLiteral("Entry #277: not loaded") ? 0 : 1;
    });
    tool->trigger();
    QCOMPARE(caption, QStringLiteral("Artificial Intelligence Editor"));
    // An enabled button means the main window registered its player settings dialog with the
    // editor.
    QVERIFY(pud);   // the player settings are registered
    QVERIFY(rig.services.allAnswered());
}

void AiEditorTest::screenshotOfTheAiEditor()
{
    AiRig rig;
    TAIEdForm& f = *rig.form;
    f.resize(860, 600);
    f.setPudPlayersDialog([](QWidget*) {});
    rig.loadFile();
    rig.select(kHuman);
    // Selecting a sleep line shows the list with a current row and an enabled Modify button.
    f.CodeList->setCurrentRow(AiRig::rowOf(f.CodeList, QStringLiteral("sleep 3000")));
    QApplication::processEvents();
    QVERIFY(f.BtModify->isEnabled());

    const QImage shot = f.grab().toImage();
    QSet<QRgb> colours;
    // Sampling every fifth pixel and counting more than 20 colours tells a drawn window from a
    // blank one.
    for (int y = 0; y < shot.height(); y += 5)
        for (int x = 0; x < shot.width(); x += 5)
            colours.insert(shot.pixel(x, y));
    QVERIFY2(colours.size() > 20, "the window is drawn, not a blank area");
    // The pictures go into the build folder, which is created if it does not exist yet.
    const QString folder = QStringLiteral(QUARVANE_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + QStringLiteral("/ai-editor.png")));

    // The compiler page with a generated, coloured source.
    f.BtCreateSrc->click();
    QApplication::processEvents();
    QVERIFY(f.grab().toImage().save(folder + QStringLiteral("/ai-editor-source.png")));
}

// Runs the AiEditorTest slots with quarvane::ui::Application as the application.
QUARVANE_WINDOW_TEST_IN(quarvane::ui::Application, AiEditorTest)
#include "AiEditorTest.moc"
