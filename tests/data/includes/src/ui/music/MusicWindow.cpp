// Music windows may use the shared window pieces and any core folder, not another subsystem's windows.
#include "ui/common/Services.h"
#include "archive/WarArchive.h"
#include "ui/images/Palette.h"
