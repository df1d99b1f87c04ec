/*
 * One shared StatusSink whose inherited do-nothing methods silence every call.
 */
#include "base/Status.h"

namespace quarvane {

StatusSink& silentStatus()
{
    static StatusSink sink;
    return sink;
}

} // namespace quarvane
