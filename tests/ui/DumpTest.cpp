// The hex dump window: rows read from the file, the caption, the row panel
// and the window's lifetime.
#include "support/UiTestMain.h"
#include "support/UiTestSupport.h"

#include "base/Error.h"
#include "ui/archive/Dump.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace quarvane;
using namespace quarvane::ui;
using namespace quarvane::ui::test;
using quarvane::test::errorOf;
using quarvane::test::writeFile;

namespace {

// 17 bytes: a full row with printable, control and high bytes, then one.
const Bytes kContent = {'H', 'e', 'x', ' ', 'd', 'u', 'm', 'p', 0x00, 0x7F, '~', ' ', 0x80, 0xFF, '!', '\n', 'Z'};

const QString kRow0 = QStringLiteral("00000000: 4865 7820 6475 6D70 007F 7E20 80FF 210A   Hex dump..~ ..!.");
// The second row: one byte, then blanks where the other 15 would be.
const QString kRow1 = QStringLiteral("00000010: 5A") + QString(40, QLatin1Char(' ')) + QStringLiteral("Z");

} // namespace

class DumpTest : public QObject {
    Q_OBJECT
private slots:
    void shows_rows_of_the_file();
    void clicking_a_row_shows_its_number();
    void missing_file_throws_and_keeps_window();
    void closing_deletes_window();
};

void DumpTest::shows_rows_of_the_file()
{
    ScratchDir dir;
    const std::string path = dir.file("entry17.bin");
    writeFile(path, kContent);

    TDumpForm form;
    form.open(path, 17);
    QCOMPARE(form.windowTitle(), QStringLiteral("Hex dump of file #17 ($11)"));
    QVERIFY(form.windowFlags().testFlag(Qt::Window));
    QCOMPARE(form.list()->model()->rowCount(), 2);
    QCOMPARE(form.rowText(0), kRow0);
    QCOMPARE(form.rowText(1), kRow1);
    QCOMPARE(form.list()->model()->index(1, 0).data().toString(), kRow1);

    // The rows are read as drawn: a file that shrinks under the window
    // shows what is left, not stale bytes and not a crash.
    std::filesystem::resize_file(path, 3);
    QCOMPARE(form.rowText(0), QStringLiteral("00000000: 4865 78") + QString(35, QLatin1Char(' ')) + "Hex");
    QCOMPARE(form.rowText(1), QStringLiteral("00000010: ") + QString(42, QLatin1Char(' ')));
}

void DumpTest::clicking_a_row_shows_its_number()
{
    ScratchDir dir;
    const std::string path = dir.file("entry.bin");
    writeFile(path, Bytes(16 * 20, 0x41));

    TDumpForm form;
    form.open(path, 300);
    QCOMPARE(form.windowTitle(), QStringLiteral("Hex dump of file #300 ($12c)"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QListView* list = form.list();
    for (const int row : {1, 12}) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        QCOMPARE(form.LbRow->text(), QString::number(row));
    }
    // The keys move the row too, and the panel follows.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(form.LbRow->text(), QStringLiteral("13"));
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(form.LbRow->text(), QStringLiteral("0"));
}

void DumpTest::missing_file_throws_and_keeps_window()
{
    ScratchDir dir;
    const std::string good = dir.file("good.bin");
    writeFile(good, kContent);
    const std::string missing = dir.file("missing.bin");

    TDumpForm form;
    form.open(good, 17);
    QCOMPARE(errorOf([&] { form.open(missing, 18); }),
        "Error opening file \"" + missing + "\" : No such file or directory");
    QCOMPARE(form.windowTitle(), QStringLiteral("Hex dump of file #17 ($11)"));
    QCOMPARE(form.rowText(0), kRow0);
}

void DumpTest::closing_deletes_window()
{
    ScratchDir dir;
    const std::string path = dir.file("entry.bin");
    writeFile(path, kContent);

    auto owned = std::make_unique<TDumpForm>();
    owned->open(path, 1);
    owned->show();
    // From here on the window owns itself, as in the program.
    QPointer<TDumpForm> form = owned.release();
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(QTest::qWaitForWindowExposed(form.data()));
    form->activateWindow();
    QTest::keyClick(form->list(), Qt::Key_Escape);   // Escape closes it like the close button
    QTRY_VERIFY(form.isNull());
}

QUARVANE_WINDOW_TEST(DumpTest)
#include "DumpTest.moc"
