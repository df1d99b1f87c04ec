#include "ui/campaign/CampaignWindows.h"

#include "ui/campaign/CampaignBuilder.h"
#include "ui/common/Commands.h"
#include "ui/common/Workspace.h"

#include <QPointer>

#include <memory>

namespace quarvane::ui {

void registerCampaignWindows(CommandTable& table, Workspace& workspace)
{
    // At most one builder: the tool brings an open one to the front. The
    // window frees itself when closed.
    auto builder = std::make_shared<QPointer<TWCMBuilderForm>>();
    table.add({.id = "tool-campaign-builder", .text = "&Campaign Builder", .menu = CommandMenu::Tools, .order = 6,
        .run = [builder, ws = &workspace](QWidget*) {
            if (!*builder)
                *builder = new TWCMBuilderForm(ws->services(), ws->window());
            (*builder)->show();
            (*builder)->raise();
            (*builder)->activateWindow();
        }});
}

} // namespace quarvane::ui
