#include "ui/images/ImageWindows.h"

#include "ui/common/EntryActions.h"
#include "ui/common/Workspace.h"

namespace quarvane::ui {

void registerImageWindows(ActionTable& table, Workspace& workspace)
{
    (void)table;
    (void)workspace;
}

} // namespace quarvane::ui
