#include "ui/unitscript/UnitScriptWindows.h"

#include "base/ShippedFiles.h"
#include "ui/common/Ed278ESave.h"
#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"
#include "ui/unitscript/Ed278.h"
#include "unitscript/Config.h"

#include <QDir>
#include <QLineEdit>

namespace quarvane::ui {

void registerUnitScriptWindows(CommandTable& table, Workspace& workspace)
{
    table.add({.id = "tool-speed-editor", .text = "&Speed Editor (Ed278)", .menu = CommandMenu::Tools, .order = 4,
        .run = [&ws = workspace](QWidget*) {
        // The configuration ships with the program; a user adjusts it to
        // the game version they edit. The user's own copy comes first, and
        // the editor's settings go into that copy, made on the first write,
        // never into the shipped file.
        const Environment& env = ws.environment();
        const QString ini = QString::fromStdString(userOrShippedFile(
            env.configDir.toStdString(), env.programDir.toStdString(), unitscript::kConfigFileName));
        const QString userIni = env.configDir.isEmpty()
            ? ini : QDir(env.configDir).filePath(QString::fromLatin1(unitscript::kConfigFileName));
        auto form = TEd278Form::create(ws.services(), ini, QString::fromStdString(ws.settings().helpFile), ws.window(), userIni);
        if (!form)
            return;
        // Until the editor remembers a maindat.war of its own, the direct
        // dialog offers the open archive.
        form->DirectForm->EdMaindat->setText(QString::fromStdString(ws.archive().path()));
        ws.services().exec(*form);
    }});
}

} // namespace quarvane::ui
