/*
 * Helpers shared by the windows' file dialogs and message boxes: filling a line edit from an open
 * dialog, choosing where a dialog starts, keeping the program's title, and turning the program's
 * "description|patterns" filter spelling into Qt's. The title lives in one function-local static,
 * so every read sees the last setApplicationTitle.
 */
#include "ui/common/Services.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace quarvane::ui {

namespace {

QString& titleStorage()
{
    static QString title = QStringLiteral("Quarvane");
    return title;
}

} // namespace

void browseInto(UiServices& services, QLineEdit& edit, const QString& title, const QString& filter)
{
    if (const auto name = services.openFileName(&edit, FileRequest{title, filter, edit.text()}))
        edit.setText(*name);
}

QString dialogStart(const QString& preset, const QString& fallback)
{
    // The fallback counts only when it names a folder that exists; an empty or vanished one gives
    // the home folder.
    const QString home = !fallback.isEmpty() && QDir(fallback).exists() ? fallback : QDir::homePath();
    if (preset.isEmpty())
        return home;
    const QFileInfo info(preset);
    // A relative preset is never used as it stands, even when its folder exists; only its file
    // name survives below.
    if (info.isAbsolute() && info.dir().exists())
        return preset;
    // The last part of a path in either spelling, without its folders.
    QString name = preset.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    // A preset ending in a separator, such as "C:\DATA\", leaves an empty name and gives the start
    // folder alone.
    return name.isEmpty() ? home : QDir(home).filePath(name);
}

QString applicationTitle()
{
    return titleStorage();
}

void setApplicationTitle(const QString& title)
{
    titleStorage() = title;
}

QString qtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Parts come in description and pattern pairs; a trailing description without patterns is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt reads the patterns from the description's parentheses, so the
        // description keeps only its words and gets Qt's list.
        QString description = parts[i];
        const qsizetype paren = description.indexOf(QLatin1Char('('));
        if (paren >= 0)
            description = description.left(paren).trimmed();
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            if (p == QLatin1String("*.*") || p == QLatin1String("*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            patterns << p;
            // For example "PUD files (*.pud)|*.pud" gives "PUD files (*.pud *.PUD)"; a pattern
            // already in upper case is not doubled.
            if (p.toUpper() != p)
                patterns << p.toUpper();
        }
        result << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result.join(QStringLiteral(";;"));
}

} // namespace quarvane::ui
