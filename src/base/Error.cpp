/*
 * Turns errno values into the system's message text and throws them as SystemError.
 */
#include "base/Error.h"

#include <cerrno>
#include <cstring>

namespace quarvane {

std::string systemErrorText(int code)
{
    return std::strerror(code);
}

void throwSystemError()
{
    const int code = errno;
    throw SystemError(systemErrorText(code), code);
}

} // namespace quarvane
