/*
 * Writes big-endian integers, raw tags and variable-length quantities onto the end of a Bytes
 * buffer, and reads a File whole into memory. appendVlq uses vlqSize to know how many 7-bit groups
 * to emit.
 */
#include "music/MidiBytes.h"

#include "base/File.h"

namespace quarvane::music {

void appendU16be(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void appendU32be(Bytes& out, std::uint32_t v)
{
    out.resize(out.size() + 4);
    storeU32be(out.data() + out.size() - 4, v);
}

void storeU32be(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

void appendTag(Bytes& out, std::string_view tag)
{
    out.insert(out.end(), tag.begin(), tag.end());
}

int vlqSize(std::uint32_t value)
{
    // Counts 7-bit groups: 200 needs two (200 >> 7 is 1, then 0), and 0 still takes one.
    int n = 1;
    while (value >>= 7)
        ++n;
    return n;
}

void appendVlq(Bytes& out, std::uint32_t value)
{
    // High groups come first, each ORed with kStatusBit to mark more following; for 200,
    // kStatusBit|1 and then 0x48.
    for (int shift = 7 * (vlqSize(value) - 1); shift > 0; shift -= 7)
        out.push_back(static_cast<std::uint8_t>(kStatusBit | ((value >> shift) & 0x7F)));
    out.push_back(static_cast<std::uint8_t>(value & 0x7F));
}

Bytes readAll(File& file)
{
    constexpr std::size_t kBlock = 64 * 1024;
    Bytes data;
    for (;;) {
        const std::size_t at = data.size();
        data.resize(at + kBlock);
        const std::size_t got = file.read(std::span(data).subspan(at));
        // Trims the block to the bytes read; only a zero-byte read ends the loop, not a short one.
        data.resize(at + got);
        if (got == 0)
            return data;
    }
}

} // namespace quarvane::music
