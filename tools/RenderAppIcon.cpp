// Writes the program's icon, as the program draws it, into PNG files for
// the desktop's icon theme: quarvane-icon OUTDIR writes
// OUTDIR/<size>x<size>/apps/org.quarvane.Quarvane.png for each size.
#include "ui/common/Icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <array>
#include <cstdio>

namespace {

constexpr std::array<int, 7> kThemeSizes = {16, 24, 32, 48, 64, 128, 256};
constexpr const char* kIconFileName = "org.quarvane.Quarvane.png";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QIcon icon = quarvane::ui::quarvaneIcon(quarvane::ui::IconId::App);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int size : kThemeSizes) {
        const QString folder = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString path = QDir(folder).filePath(QString::fromLatin1(kIconFileName));
        if (!QDir().mkpath(folder) || !icon.pixmap(size, size).save(path, "PNG")) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
