#include "archive/WarArchive.h"

namespace quarvane {

void WarArchive::clear()
{
    mPath.clear();
    mEntries.clear();
}

} // namespace quarvane
