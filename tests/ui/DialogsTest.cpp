// The small dialogs: the number and choice dialogs, the paths settings, and
// the About and splash windows.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "archive/Settings.h"
#include "ui/app/About.h"
#include "ui/common/ChoiceDlg.h"
#include "ui/common/IntDlg.h"
#include "ui/app/Paths.h"
#include "ui/app/Splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;

namespace {

// Shows a dialog and waits until it has the keyboard, so focus moves can
// be checked.
void showActive(QWidget& window)
{
    window.show();
    // The window is made active before the wait, because the later focus checks only mean
    // something once the dialog holds the keyboard.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace

// Each private slot runs as one test; a slot whose name ends in _data fills the table that the
// slot of the same name without the suffix reads with QFETCH, once per row.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void intDlg_accepts_in_range_and_normalises_data();
    void intDlg_accepts_in_range_and_normalises();
    void intDlg_refuses_data();
    void intDlg_refuses();
    void intDlg_cancel_keeps_value();

    void choiceDlg_setup_selects_row();
    void choiceDlg_ok_without_selection_asks_for_one();
    void choiceDlg_ok_and_double_click_pick_row();

    void paths_call_preview_data();
    void paths_call_preview();
    void paths_load_store_round_trip_data();
    void paths_load_store_round_trip();
    void paths_browse_data();
    void paths_browse();

    void about_and_splash_show_version();
};

void DialogsTest::intDlg_accepts_in_range_and_normalises_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("shown");
    // Each row gives the typed text, the range passed to setup, the value the dialog returns and
    // the text left in its field after OK.
    QTest::newRow("decimal") << "7" << 0 << 9 << 7 << "7";
    // A leading $ reads the rest as hex: "$10" gives 16 within 0..100, and the field is rewritten
    // as "16".
    QTest::newRow("hex_becomes_decimal") << "$10" << 0 << 100 << 16 << "16";
    // Both bounds count as inside the range: -5 passes with -5..5, and in the next row 9 passes
    // with 0..9 once its blanks are dropped.
    QTest::newRow("lower_bound_included") << "-5" << -5 << 5 << -5 << "-5";
    QTest::newRow("upper_bound_included_blanks_dropped") << " 9 " << 0 << 9 << 9 << "9";
    QTest::newRow("leading_zeros_dropped") << "007" << 0 << 9 << 7 << "7";
}

void DialogsTest::intDlg_accepts_in_range_and_normalises()
{
    QFETCH(QString, typed);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, expected);
    QFETCH(QString, shown);

    ScriptedServices services;
    TIntDlgForm dialog(services);
    // The last argument is the starting value; here it is overwritten by the typed text before OK
    // is pressed.
    dialog.setup(QStringLiteral("Entry"), minimum, maximum, 1);
    dialog.show();
    dialog.EdValue->setText(typed);
    // Validation happens on OK: a good value closes the dialog as Accepted and shows no message
    // through the services.
    dialog.BtOk->click();

    QCOMPARE(services.messages(), QStringList());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.value(), expected);
    // The field is left showing the normalised number, so "007" comes back as "7".
    QCOMPARE(dialog.EdValue->text(), shown);
}

void DialogsTest::intDlg_refuses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // The range is 0..9 throughout.
    QTest::newRow("above_maximum") << "10" << "Enter a value from 0 to 9." << "10";
    QTest::newRow("below_minimum") << "-1" << "Enter a value from 0 to 9." << "-1";
    // The field is rewritten before the range check: "$FF" becomes 255, is refused as above 9, and
    // "255" stays in the field.
    QTest::newRow("hex_out_of_range_shown_decimal") << "$FF" << "Enter a value from 0 to 9." << "255";
    QTest::newRow("not_a_number") << "abc" << "'abc' is not a valid integer value" << "abc";
    QTest::newRow("empty") << "" << "'' is not a valid integer value" << "";
    QTest::newRow("hex_sign_only") << "$" << "'$' is not a valid integer value" << "$";
    // 4294967297 lies beyond int, so it is refused as unreadable instead of being reduced to a
    // small number that could fall inside the range.
    QTest::newRow("beyond_int_does_not_wrap") << "4294967297" << "'4294967297' is not a valid integer value"
                                              << "4294967297";
}

void DialogsTest::intDlg_refuses()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, shown);

    ScriptedServices services;
    TIntDlgForm dialog(services);
    // The starting value 3 is what value() still returns after every refusal.
    dialog.setup(QStringLiteral("Entry"), 0, 9, 3);
    showActive(dialog);
    dialog.EdValue->setText(typed);
    // OK takes the focus first, so the later check that the field has it proves the dialog moved
    // it back.
    dialog.BtOk->setFocus();
    dialog.BtOk->click();

    QCOMPARE(services.messages(), QStringList{message});
    // front() is the first recorded service call, here the single error message.
    QCOMPARE(services.calls.front().messageKind, MessageKind::Error);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.value(), 3);
    QCOMPARE(dialog.EdValue->text(), shown);
    QVERIFY(dialog.EdValue->hasFocus());
    // The whole text is selected, so the next keystroke replaces the refused entry.
    QCOMPARE(dialog.EdValue->selectedText(), shown);
}

void DialogsTest::intDlg_cancel_keeps_value()
{
    ScriptedServices services;
    TIntDlgForm dialog(services);
    dialog.setup(QStringLiteral("Number of entries"), 0, 100, 42);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Number of entries"));
    // setup puts the title on the window and the starting value into the field.
    QCOMPARE(dialog.EdValue->text(), QStringLiteral("42"));
    dialog.show();
    dialog.EdValue->setText(QStringLiteral("7"));
    dialog.BtCancel->click();

    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    // Cancel drops the typed 7, keeps 42 and asks the services nothing.
    QCOMPARE(dialog.value(), 42);
    QVERIFY(services.calls.empty());
}

void DialogsTest::choiceDlg_setup_selects_row()
{
    ScriptedServices services;
    TChoiceDlgForm dialog(services);
    // The third argument is the row to select: 1 selects "b".
    dialog.setup(QStringLiteral("Palette"), {"a", "b", "c"}, 1);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Palette"));
    QCOMPARE(dialog.ListChoices->count(), 3);
    QCOMPARE(dialog.ListChoices->selectedItems().size(), 1);
    QCOMPARE(dialog.ListChoices->selectedItems().front()->text(), QStringLiteral("b"));

    // Reused with none selected: the earlier selection must not survive.
    dialog.setup(QStringLiteral("Palette"), {"x", "y"}, -1);
    QCOMPARE(dialog.ListChoices->count(), 2);
    QVERIFY(dialog.ListChoices->selectedItems().isEmpty());
    // index() reports -1 while no row is selected.
    QCOMPARE(dialog.index(), -1);
}

void DialogsTest::choiceDlg_ok_without_selection_asks_for_one()
{
    ScriptedServices services;
    TChoiceDlgForm dialog(services);
    dialog.setup(QStringLiteral("Choose"), {"a", "b"}, -1);
    showActive(dialog);
    // As in the number dialog, OK is focused first so the move of focus to the list can be seen.
    dialog.BtOk->setFocus();
    dialog.BtOk->click();

    QCOMPARE(services.messages(), QStringList{QStringLiteral("Please make a selection.")});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.index(), -1);
    QVERIFY(dialog.ListChoices->hasFocus());
}

void DialogsTest::choiceDlg_ok_and_double_click_pick_row()
{
    {
        ScriptedServices services;
        TChoiceDlgForm dialog(services);
        dialog.setup(QStringLiteral("Choose"), {"a", "b", "c"}, 0);
        dialog.show();
        // Changing the current row after setup overrides row 0; OK returns the current row, 2.
        dialog.ListChoices->setCurrentRow(2);
        dialog.BtOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.index(), 2);
        QVERIFY(services.calls.empty());
    }
    {
        ScriptedServices services;
        TChoiceDlgForm dialog(services);
        dialog.setup(QStringLiteral("Choose"), {"a", "b", "c"}, -1);
        showActive(dialog);
        QListWidget* list = dialog.ListChoices;
        // The centre of row 1 in viewport coordinates, where the mouse events are sent.
        const QPoint row1 = list->visualItemRect(list->item(1)).center();
        // What the window system sends: press and release, then the double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row1);
        // The double click alone accepts the dialog with that row, without OK.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.index(), 1);
        QVERIFY(services.calls.empty());
    }
}

void DialogsTest::paths_call_preview_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("preview");
    // Without a program the preview says so, whatever the options hold.
    const QString notUsed = QStringLiteral("SmackPlay will not be used - animations cannot be played");
    QTest::newRow("no_program") << "" << "" << notUsed;
    QTest::newRow("options_without_program") << "" << "/fast" << notUsed;
    QTest::newRow("program_only") << "/opt/smk/smackply" << ""
                                  << "SmackPlay will be called like:\n/opt/smk/smackply <filename> ";
    QTest::newRow("program_and_options") << "smackply.exe" << "/Z /E"
                                         << "SmackPlay will be called like:\nsmackply.exe <filename> /Z /E";
}

void DialogsTest::paths_call_preview()
{
    QFETCH(QString, program);
    QFETCH(QString, options);
    QFETCH(QString, preview);

    // Through load, as the dialog opens.
    {
        ScriptedServices services;
        TPathsForm dialog(services);
        Settings settings;
        settings.smkPlay = program.toStdString();
        settings.smkPlayOpts = options.toStdString();
        // load fills the fields and computes the preview before any typing.
        dialog.load(settings);
        QCOMPARE(dialog.LbSmkCall->text(), preview);
    }
    // And while typing: the preview follows each key in either field.
    {
        ScriptedServices services;
        TPathsForm dialog(services);
        Settings settings;
        // Non-empty old values make sure the preview has to change as the fields are cleared and
        // retyped.
        settings.smkPlay = "old";
        settings.smkPlayOpts = "-old";
        dialog.load(settings);
        dialog.EdSmk->clear();
        dialog.EdSmkOpts->clear();
        // Options are typed while the program field is still empty, so the final preview shows
        // that typing the program picks up options entered earlier.
        QTest::keyClicks(dialog.EdSmkOpts, options);
        QTest::keyClicks(dialog.EdSmk, program);
        QCOMPARE(dialog.LbSmkCall->text(), preview);
    }
}

void DialogsTest::paths_load_store_round_trip_data()
{
    QTest::addColumn<bool>("useLoaded");
    QTest::newRow("loaded_maindat") << true;
    QTest::newRow("this_maindat") << false;
}

void DialogsTest::paths_load_store_round_trip()
{
    QFETCH(bool, useLoaded);

    Settings in;
    in.smkPlay = "/usr/local/bin/smackplay";
    in.smkPlayOpts = "-fullscreen";
    in.maindatwar = "/games/war2/DATA/MAINDAT.WAR";
    in.useLoadedMaindat = useLoaded;

    ScriptedServices services;
    TPathsForm dialog(services);
    // load copies the three paths into the fields and checks one of the two radio buttons.
    dialog.load(in);
    QCOMPARE(dialog.EdSmk->text(), QStringLiteral("/usr/local/bin/smackplay"));
    QCOMPARE(dialog.EdSmkOpts->text(), QStringLiteral("-fullscreen"));
    QCOMPARE(dialog.EdMaindat->text(), QStringLiteral("/games/war2/DATA/MAINDAT.WAR"));
    QCOMPARE(dialog.RbUseLoadedMaindat->isChecked(), useLoaded);
    QCOMPARE(dialog.RbUseThisMaindat->isChecked(), !useLoaded);

    // store writes the four values and nothing else.
    Settings out;
    // The opposite flag is put in out, so the comparison passes only if store writes it.
    out.useLoadedMaindat = !useLoaded;
    // knwFile and recentArchives are set in out but are not on this page; store has to leave them
    // as they are.
    out.knwFile = "kept.knw";
    out.recentArchives = {"/a.war"};
    dialog.store(out);
    Settings expected = in;
    expected.knwFile = "kept.knw";
    expected.recentArchives = {"/a.war"};
    // expected is in plus the two untouched fields, compared with Settings's own operator==.
    QVERIFY(out == expected);
}

void DialogsTest::paths_browse_data()
{
    QTest::addColumn<bool>("smackPlay");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::newRow("smackplay") << true << "Please locate SmackPlay"
                               << "Programs (*.exe,*.com,*.bat)|*.exe;*.com;*.bat|All files (*.*)|*.*";
    QTest::newRow("maindat") << false << "Please locate an unmodified copy of maindat.war"
                             << "WAR files (*.war)|*.war|All files (*.*)|*.*";
}

void DialogsTest::paths_browse()
{
    QFETCH(bool, smackPlay);
    QFETCH(QString, title);
    QFETCH(QString, filter);

    ScriptedServices services;
    TPathsForm dialog(services);
    // One table row drives either pair of field and browse button.
    QLineEdit* edit = smackPlay ? dialog.EdSmk : dialog.EdMaindat;
    QPushButton* browse = smackPlay ? dialog.BtSmkBrowse : dialog.BtMaindatBrowse;
    edit->setText(QStringLiteral("/before/file"));

    // File dialog answers are used in order: the first click gets a path, the second gets
    // std::nullopt, which acts as a cancelled dialog.
    services.fileNames = {QStringLiteral("/chosen/file"), std::nullopt};
    browse->click();
    QCOMPARE(edit->text(), QStringLiteral("/chosen/file"));
    // Cancelling the file dialog leaves the field as it was.
    browse->click();
    QCOMPARE(edit->text(), QStringLiteral("/chosen/file"));

    // callsOf keeps only the recorded calls of one kind, here the two open-file requests.
    const auto asked = services.callsOf(Call::OpenFile);
    QCOMPARE(asked.size(), std::size_t(2));
    QCOMPARE(asked[0].file.title, title);
    QCOMPARE(asked[0].file.filter, filter);
    // The preset is the field's text when the dialog is asked, so the second request starts at the
    // path chosen by the first.
    QCOMPARE(asked[0].file.preset, QStringLiteral("/before/file"));
    QCOMPARE(asked[1].file.preset, QStringLiteral("/chosen/file"));
    // Fails with the description of leftovers if a queued answer went unused.
    QVERIFY2(services.allAnswered(), qPrintable(services.describeLeftovers()));
}

void DialogsTest::about_and_splash_show_version()
{
    TAboutForm about;
    about.show();
    QCOMPARE(about.windowTitle(), QStringLiteral("About Quarvane"));
    QStringList aboutTexts;
    // All label texts are gathered, since the test looks for the name and version without knowing
    // which label holds them.
    for (const QLabel* label : about.findChildren<QLabel*>())
        aboutTexts << label->text();
    QVERIFY2(aboutTexts.contains(QStringLiteral("Quarvane")), qPrintable(aboutTexts.join('|')));
    QVERIFY2(aboutTexts.contains(QStringLiteral("Version 1.4a")), qPrintable(aboutTexts.join('|')));
    QCOMPARE(about.BtBack->text(), QStringLiteral("Back"));
    // Back closes the window.
    about.BtBack->click();
    QVERIFY(!about.isVisible());

    TSplashForm splash;
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(splash.windowType(), Qt::SplashScreen);
    QCOMPARE(splash.LbTitle->text(), QStringLiteral("Quarvane"));
    QCOMPARE(splash.LbVersion->text(), QStringLiteral("Version 1.4a"));
    QCOMPARE(splash.LbStatus->text(), QStringLiteral("Initializing..."));
    QVERIFY(splash.LbTitle->font().bold());
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    // The splash's frame centre may lie within 2 pixels, counted as a Manhattan distance, of the
    // centre of the primary screen's available area, leaving room for rounding.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2((splash.frameGeometry().center() - centre).manhattanLength() <= 2,
        qPrintable(QStringLiteral("splash at %1,%2").arg(splash.x()).arg(splash.y())));
}

// The macro provides main for this test class.
QUARVANE_WINDOW_TEST(DialogsTest)
#include "DialogsTest.moc"
