// quarvane [ARCHIVE]: the desktop program. With an argument it opens that
// archive as soon as its window shows.
#include "archive/Settings.h"
#include "base/Error.h"
#include "ui/app/Application.h"
#include "ui/app/DesktopServices.h"
#include "ui/common/Environment.h"
#include "ui/common/Icons.h"
#include "ui/app/Main.h"
#include "ui/app/Splash.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    using namespace quarvane;
    using namespace quarvane::ui;

    Application app(argc, argv);
    // The name places "Quarvane.ini" in the configuration folder; the title
    // is what message boxes show.
    QApplication::setApplicationName(QStringLiteral("Quarvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersionText));
    QApplication::setWindowIcon(quarvaneIcon(IconId::App));
    setApplicationTitle(QStringLiteral("Quarvane"));

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1 && (arguments[1] == QLatin1String("--help") || arguments[1] == QLatin1String("-h"))) {
        std::printf("Usage: quarvane [ARCHIVE]\nOpens ARCHIVE (a .war, .sud or .cud file) at start.\n"
                    "       quarvane --data-paths\nShows where the shipped knowledge base and help are found.\n");
        return 0;
    }
    if (arguments.size() > 1 && arguments[1] == QLatin1String("--data-paths")) {
        // What a start would find, for installers and their tests: fails
        // when a shipped file is missing.
        try {
            const Settings found = defaultSettings(desktopEnvironment().programDir.toStdString());
            std::printf("Knowledge base: %s\nHelp: %s\n", found.knwFile.c_str(), found.helpFile.c_str());
            return QFileInfo::exists(QString::fromStdString(found.knwFile))
                    && QFileInfo::exists(QString::fromStdString(found.helpFile)) ? 0 : 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }

    auto splash = std::make_unique<TSplashForm>();
    splash->show();
    QApplication::processEvents();
    setApplicationTitle(QStringLiteral("Quarvane ") + QString::fromLatin1(kVersionText));

    Environment env;
    try {
        env = desktopEnvironment();
    } catch (const std::exception& e) {
        splash.reset();
        QMessageBox::critical(nullptr, applicationTitle(), QString::fromStdString(e.what()));
        return 1;
    }

    DesktopServices services;
    TMainForm form(services, env);
    if (arguments.size() > 1)
        form.setStartArchive(QFileInfo(arguments[1]).absoluteFilePath());
    splash.reset();
    form.show();
    return app.exec();
}
