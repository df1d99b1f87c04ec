#include "ui/ai/AiWindows.h"

#include "ai/AiCompiler.h"
#include "ai/AiDefinitions.h"
#include "ai/AiEntry.h"
#include "base/ShippedFiles.h"
#include "ui/ai/AIEd.h"
#include "ui/common/Ed278ESave.h"
#include "ui/common/EntryDocument.h"
#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace quarvane::ui {

void registerAiWindows(CommandTable& table, Workspace& workspace)
{
    // The editor over the open archive's #277 (started on that entry, or
    // from the Tools menu); a write over the open archive is refused, and
    // one into it in place reopens it.
    auto open = [&table, &ws = workspace](bool onEntry) {
        // The definitions ship with the program; the user's own copy comes
        // first, and the editor's settings go into that copy, made on the
        // first write, never into the shipped file.
        const Environment& env = ws.environment();
        const std::string programDir = env.programDir.toStdString();
        const QString ini = QString::fromStdString(
            userOrShippedFile(env.configDir.toStdString(), programDir, ai::kAiIniFileName));
        const QString userIni = env.configDir.isEmpty()
            ? ini : QDir(env.configDir).filePath(QString::fromLatin1(ai::kAiIniFileName.data(), ai::kAiIniFileName.size()));
        const QString includeDir = QFileInfo(QString::fromStdString(findShippedFile(programDir, ai::kIncludeFileName))).absolutePath();
        auto form = TAIEdForm::create(ws.services(), ini, includeDir, QString::fromStdString(ws.settings().helpFile),
            ws.window(), userIni);
        if (!form)
            return;
        joinSession(form->document(), ws, form.get());
        const QString archive = QString::fromStdString(ws.archive().path());
        if (table.has(kPudPlayersCommand))
            form->setPudPlayersDialog([&table](QWidget* parent) { table.run(kPudPlayersCommand, parent); });
        if (onEntry && !form->loadDirect(archive))
            return;
        ws.services().exec(*form);
    };
    table.add({.id = "tool-ai-editor", .text = "&AI Editor", .menu = CommandMenu::Tools, .order = 7,
        .run = [open](QWidget*) { open(false); }});
    // #277 of an archive that holds the AIs there (in the others it is a
    // sound or a picture, with a viewer of its own).
    const auto aiEntry = both(entryNumber(ai::kEntryNumber), kinds({EntryType::Cmt, EntryType::Unknown}));
    table.add({.id = "edit-ai", .text = "Edit A&I programs", .tip = "Edit the computer players' AI programs",
        .menu = CommandMenu::Show, .order = 11, .serves = aiEntry, .opens = aiEntry, .rank = 2,
        .runEntry = [open](const TWarEntry&) { open(true); }});
}

} // namespace quarvane::ui
