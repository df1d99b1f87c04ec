// SHA-256, for telling a file that was edited from one that was not.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quarvane {

class Sha256 {
public:
    Sha256();
    void add(std::span<const std::uint8_t> bytes);
    // The digest of everything added; the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();

private:
    void block(const std::uint8_t* p);

    std::array<std::uint32_t, 8> mState;
    std::array<std::uint8_t, 64> mBuffer{};
    std::size_t mFill = 0;
    std::uint64_t mLength = 0;
};

// The digest of bytes as 64 lowercase hex digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

} // namespace quarvane
