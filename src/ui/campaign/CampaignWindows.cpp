#include "ui/campaign/CampaignWindows.h"

#include "ui/campaign/CampaignBuilder.h"
#include "ui/common/EntryActions.h"
#include "ui/common/Workspace.h"

#include <QPointer>

#include <memory>

namespace quarvane::ui {

void registerCampaignWindows(ActionTable& table, Workspace& workspace)
{
    // At most one builder: the tool brings an open one to the front. The
    // window frees itself when closed.
    auto builder = std::make_shared<QPointer<TWCMBuilderForm>>();
    table.add(Tool::CampaignBuilder, [builder, ws = &workspace] {
        if (!*builder)
            *builder = new TWCMBuilderForm(ws->services(), ws->window());
        (*builder)->show();
        (*builder)->raise();
        (*builder)->activateWindow();
    });
}

} // namespace quarvane::ui
