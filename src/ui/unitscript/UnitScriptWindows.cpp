#include "ui/unitscript/UnitScriptWindows.h"

#include "base/ShippedFiles.h"
#include "ui/common/Ed278ESave.h"
#include "ui/common/EntryDocument.h"
#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"
#include "ui/unitscript/Ed278.h"
#include "unitscript/Config.h"
#include "unitscript/Layout.h"

#include <QDir>
#include <QLineEdit>

namespace quarvane::ui {

void registerUnitScriptWindows(CommandTable& table, Workspace& workspace)
{
    // The editor over the open archive's #278 (started on that entry, or
    // from the Tools menu); a write over the open archive is refused, and
    // one into it in place reopens it.
    auto open = [&ws = workspace](bool onEntry) {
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
        joinSession(form->document(), ws, form.get());
        const QString archive = QString::fromStdString(ws.archive().path());
        if (onEntry && !form->loadDirect(archive))
            return;
        ws.services().exec(*form);
    };
    table.add({.id = "tool-speed-editor", .text = "&Speed Editor (Ed278)", .menu = CommandMenu::Tools, .order = 4,
        .run = [open](QWidget*) { open(false); }});
    // #278 of an archive that holds the scripts there (in the others it is
    // a sound or a picture, with a viewer of its own).
    const auto scripts = both(entryNumber(unitscript::kEntryNumber), kinds({EntryType::Cmt, EntryType::Unknown}));
    table.add({.id = "edit-unit-scripts", .text = "Edit &unit scripts", .tip = "Edit the units' scripts and speeds",
        .menu = CommandMenu::Show, .order = 12, .serves = scripts, .opens = scripts, .rank = 2,
        .runEntry = [open](const TWarEntry&) { open(true); }});
}

} // namespace quarvane::ui
