// The program's two kinds of failure: Error, which carries a message for the
// user, and Cancelled, which unwinds an operation silently.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace quarvane {

// A failure with a message in the user's terms. The operation that owns the
// user's request catches it and shows the message, usually after a prefix of
// its own ("Error opening input file: ", …).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    Error(const std::string& message, std::uint64_t offset)
        : std::runtime_error(message), mOffset(offset) {}

    // The file or buffer offset the failure refers to, when one is known.
    std::optional<std::uint64_t> offset() const { return mOffset; }

private:
    std::optional<std::uint64_t> mOffset;
};

// A failure of the operating system (open, read, write, rename …). what() is
// the system's own text, for example "No such file or directory", so callers
// can put it behind their prefix and the file name.
class SystemError : public Error {
public:
    SystemError(const std::string& systemText, int code) : Error(systemText), mCode(code) {}
    int code() const { return mCode; }

private:
    int mCode;
};

// The user declined or cancelled, or a step already reported its own
// failure. Deliberately not derived from std::exception: a handler for
// failures never swallows a cancel by accident.
class Cancelled {};

// The system's text for an errno value.
std::string systemErrorText(int code);

// Throws SystemError for the current errno.
[[noreturn]] void throwSystemError();

} // namespace quarvane
