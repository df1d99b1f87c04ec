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
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: quarvane [ARCHIVE]\n"
    "Opens ARCHIVE (a .war, .sud or .cud file) at start.\n"
    "       quarvane --data-paths\n"
    "Shows where the shipped knowledge base and help are found.\n"
    "       quarvane --version\n"
    "Shows the program's version.\n"
    "Exit status: 0 on success, 1 when a shipped file is missing, 2 for a wrong option.\n";
constexpr int kUsageStatus = 2;

// The options answered without a window, so they work without a display:
// the exit status, or nothing when the window is to start.
std::optional<int> answerWithoutWindow(int argc, char* argv[])
{
    using namespace quarvane;
    if (argc < 2)
        return std::nullopt;
    const std::string_view option = argv[1];
    if (option == "--help" || option == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (option == "--version") {
        std::printf("quarvane %s\n", kVersionText);
        return 0;
    }
    if (option == "--data-paths") {
        // What a start would find, for installers and their tests: fails
        // when a shipped file is missing. The program's folder needs an
        // application object, but no display.
        QCoreApplication core(argc, argv);
        try {
            const Settings found = defaultSettings(QCoreApplication::applicationDirPath().toStdString());
            std::printf("Knowledge base: %s\nHelp: %s\n", found.knwFile.c_str(), found.helpFile.c_str());
            return QFileInfo::exists(QString::fromStdString(found.knwFile))
                    && QFileInfo::exists(QString::fromStdString(found.helpFile)) ? 0 : 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (option.size() > 1 && option.front() == '-') {
        std::fprintf(stderr, "quarvane: unknown option %s\n%s", argv[1], kUsage);
        return kUsageStatus;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace quarvane;
    using namespace quarvane::ui;

    if (const std::optional<int> status = answerWithoutWindow(argc, argv))
        return *status;

    Application app(argc, argv);
    // The name places "Quarvane.ini" in the configuration folder; the title
    // is what message boxes show.
    QApplication::setApplicationName(QStringLiteral("Quarvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersionText));
    QApplication::setWindowIcon(quarvaneIcon(IconId::App));
    setApplicationTitle(QStringLiteral("Quarvane"));

    const QStringList arguments = QApplication::arguments();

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
