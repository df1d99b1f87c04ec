// Where the remembered file dialogs start: the folder of their kind, else
// the folder used last, else home; and what a choice remembers.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "archive/Settings.h"
#include "ui/common/FileDialogs.h"

#include <QDir>
#include <QTest>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;

// Qt Test runs each private slot below as one test function, in the order they are declared.
class FileDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void dialogsStartInTheirKindsFolderElseTheLastElseHome();
    void aChoiceIsRememberedACancelIsNot();
};

// Each case runs one open and one save for the Sheet kind and cancels both. Both dialogs must
// start at the expected preset, and the folder memory must come back unchanged.
void FileDialogsTest::dialogsStartInTheirKindsFolderElseTheLastElseHome()
{
    ScratchDir dir;
    const QString sheets = qstr(dir.file("sheets"));
    const QString last = qstr(dir.file("last"));
    QVERIFY(QDir().mkpath(sheets) && QDir().mkpath(last));
    // This path is never created, so it stands for a remembered folder that has since been
    // removed.
    const std::string gone = dir.file("gone");
    // Every expected folder preset ends in '/', so the dialog opens inside that folder rather than
    // on a file named after it.
    const QString home = QDir::homePath();

    struct Case {
        const char* name;
        FolderMemory folders;
        QString preset;
        QString expected;
    };
    // In the Mask case, a folder remembered for another kind is ignored for Sheet, so the Last
    // folder wins.
    const Case cases[] = {
        {"nothing_remembered_starts_at_home", {}, {}, home + QLatin1Char('/')},
        {"the_kinds_folder_first", {{"Sheet", sheets.toStdString()}, {"Last", last.toStdString()}}, {},
            sheets + QLatin1Char('/')},
        {"else_the_last_folder", {{"Mask", sheets.toStdString()}, {"Last", last.toStdString()}}, {},
            last + QLatin1Char('/')},
        {"a_folder_since_removed_is_passed_over", {{"Sheet", gone}, {"Last", last.toStdString()}}, {},
            last + QLatin1Char('/')},
        {"nothing_left_is_home", {{"Sheet", gone}, {"Last", gone}}, {}, home + QLatin1Char('/')},
        {"a_file_name_goes_into_the_folder", {{"Sheet", sheets.toStdString()}}, QStringLiteral("footman.bmp"),
            sheets + QStringLiteral("/footman.bmp")},
        {"a_whole_path_stays", {{"Sheet", sheets.toStdString()}}, last + QStringLiteral("/x.bmp"),
            last + QStringLiteral("/x.bmp")},
    };
    for (const Case& c : cases) {
        ScriptedServices services;
        // Passing a copy leaves c.folders intact, so it can be compared with what the dialogs
        // leave behind.
        FolderMemory folders = c.folders;
        FileDialogs dialogs(services, &folders);
        // One empty reply is queued for the open dialog and one for the save, so both are
        // cancelled.
        services.fileNames.push_back(std::nullopt);
        services.fileNames.push_back(std::nullopt);
        FileRequest request;
        request.preset = c.preset;
        dialogs.open(nullptr, filekind::kSheet, request);
        dialogs.save(nullptr, filekind::kSheet, request);
        const auto opens = services.callsOf(Call::OpenFile);
        const auto saves = services.callsOf(Call::SaveFile);
        QVERIFY2(opens.size() == 1 && saves.size() == 1, c.name);
        // On failure, the message carries the preset actually given, next to the case name.
        QVERIFY2(opens[0].file.preset == c.expected, qPrintable(QString::fromLatin1(c.name) + ": " + opens[0].file.preset));
        QVERIFY2(saves[0].file.preset == c.expected, c.name);
        // Memory still equal to the case's own shows that even the entries for the removed folder
        // are kept and not dropped.
        QVERIFY2(folders == c.folders, c.name);   // cancelled: nothing new remembered
    }
}

// A chosen file stores its folder, without the file name or a trailing slash, under its kind and
// under Last.
void FileDialogsTest::aChoiceIsRememberedACancelIsNot()
{
    ScratchDir dir;
    const QString palettes = qstr(dir.file("palettes"));
    const QString sheets = qstr(dir.file("sheets"));
    QVERIFY(QDir().mkpath(palettes) && QDir().mkpath(sheets));

    ScriptedServices services;
    FolderMemory folders;
    FileDialogs dialogs(services, &folders);
    services.fileNames.push_back(palettes + QStringLiteral("/war.pal"));
    QCOMPARE(dialogs.open(nullptr, filekind::kPalette, {}), palettes + QStringLiteral("/war.pal"));
    QCOMPARE(folders, (FolderMemory{{"Palette", palettes.toStdString()}, {"Last", palettes.toStdString()}}));
    services.fileNames.push_back(sheets + QStringLiteral("/a.bmp"));
    // The sheet save moves Last to the sheets folder, which matters for the Mask lookup below.
    dialogs.save(nullptr, filekind::kSheet, {});
    QCOMPARE(dialogs.startFolder(filekind::kPalette), palettes);
    QCOMPARE(dialogs.startFolder(filekind::kSheet), sheets);
    // Mask has no folder of its own, so it falls back to Last, which the save just set.
    QCOMPARE(dialogs.startFolder(filekind::kMask), sheets);

    // Without a list to keep them in, the dialogs remember for as long as they live.
    FileDialogs own(services, nullptr);
    services.fileNames.push_back(sheets + QStringLiteral("/b.bmp"));
    own.open(nullptr, filekind::kPicture, {});
    // Without a FolderMemory, the dialogs still remember the folder of a chosen picture for their
    // own lifetime.
    QCOMPARE(own.startFolder(filekind::kPicture), sheets);
    // Confirms that all three queued file names were used up by the three dialogs.
    QVERIFY(services.allAnswered());
}

QUARVANE_WINDOW_TEST(FileDialogsTest)
#include "FileDialogsTest.moc"
