/*
 * Builds the desktop's Environment. The program folder comes from the running executable. The
 * settings file sits in the writable per-application configuration folder, which is created first
 * if missing. The working folder is made fresh, and its path becomes workDir, which workFile joins
 * names onto.
 */
#include "ui/common/Environment.h"

#include "archive/Settings.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace quarvane::ui {

QString Environment::workFile(const char* name) const
{
    return QDir(workDir).filePath(QString::fromUtf8(name));
}

Environment desktopEnvironment()
{
    Environment env;
    env.programDir = QCoreApplication::applicationDirPath();

    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(configDir);
    env.configDir = configDir;
    env.settingsFile = QDir(configDir).filePath(QString::fromUtf8(kSettingsFileName));

    // The runtime folder is private and emptied at logout; without one, the
    // cache folder serves. Either way the working folder itself is 0700.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // When there is no runtime location, the cache location is used as it stands; a runtime
    // location gets a subfolder named after the application before "work" is added.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    else
        base = QDir(base).filePath(QCoreApplication::applicationName());
    const QString root = QDir(base).filePath(QStringLiteral("work"));
    try {
        // Wrapping the folder in a shared_ptr lets every copy of the Environment share the one
        // folder. An Error from WorkFolder::create is rethrown with the quoted root path in front
        // of its own message, so the user sees which folder could not be made.
        env.workFolder = std::make_shared<WorkFolder>(WorkFolder::create(root.toStdString()));
    } catch (const Error& e) {
        throw Error("Cannot make the working folder " + inQuotes(root.toStdString()) + " : " + e.what());
    }
    env.workDir = QString::fromStdString(env.workFolder->path());
    return env;
}

} // namespace quarvane::ui
