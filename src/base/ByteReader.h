// Bounds-checked little-endian reading and writing of byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quarvane {

// Reads integers and byte runs from a buffer it does not own. Every read is
// checked so that it cannot wrap; a read past the end throws Error naming
// the offset, what was wanted and what was there.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : mData(data) {}

    std::uint8_t u8();
    std::uint16_t u16le();
    std::uint32_t u32le();
    // The next n bytes, as a view into the reader's buffer.
    std::span<const std::uint8_t> bytes(std::size_t n);
    void skip(std::size_t n);
    // Moves to an absolute position; pos == size() is allowed.
    void seek(std::size_t pos);

    std::size_t pos() const { return mPos; }
    std::size_t size() const { return mData.size(); }
    std::size_t remaining() const { return mData.size() - mPos; }
    bool atEnd() const { return mPos == mData.size(); }

private:
    void need(std::size_t n, std::string_view what) const;

    std::span<const std::uint8_t> mData;
    std::size_t mPos = 0;
};

// Appends little-endian integers and byte runs to a growing buffer.
class ByteWriter {
public:
    void u8(std::uint8_t v) { mData.push_back(v); }
    void u16le(std::uint16_t v);
    void u32le(std::uint32_t v);
    void bytes(std::span<const std::uint8_t> b) { mData.insert(mData.end(), b.begin(), b.end()); }
    // Overwrites four bytes already written at pos.
    void patchU32le(std::size_t pos, std::uint32_t v);

    std::size_t size() const { return mData.size(); }
    const std::vector<std::uint8_t>& data() const { return mData; }
    std::vector<std::uint8_t> take() { return std::move(mData); }

private:
    std::vector<std::uint8_t> mData;
};

// Little-endian helpers over raw bytes for code that already checked bounds.
inline std::uint16_t loadU16le(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadU32le(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void storeU32le(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

} // namespace quarvane
