#include "ui/ai/AiWindows.h"

#include "ai/AiCompiler.h"
#include "ai/AiDefinitions.h"
#include "base/ShippedFiles.h"
#include "ui/ai/AIEd.h"
#include "ui/common/Ed278ESave.h"
#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace quarvane::ui {

void registerAiWindows(CommandTable& table, Workspace& workspace)
{
    table.add({.id = "tool-ai-editor", .text = "&AI Editor", .menu = CommandMenu::Tools, .order = 7,
        .run = [&table, &ws = workspace](QWidget*) {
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
        // Until the editor remembers a maindat.war of its own, the direct
        // dialog offers the open archive.
        form->DirectForm->EdMaindat->setText(QString::fromStdString(ws.archive().path()));
        if (table.has(kPudPlayersCommand))
            form->setPudPlayersDialog([&table](QWidget* parent) { table.run(kPudPlayersCommand, parent); });
        ws.services().exec(*form);
    }});
}

} // namespace quarvane::ui
