/*
 * Implements ByteReader's bounds checks and ByteWriter's appends. Each read calls need before it
 * touches the buffer, and moves the position only after the value is loaded, so a read that throws
 * leaves the position where it was.
 */
#include "base/ByteReader.h"

#include "base/Error.h"
#include "base/Text.h"

namespace quarvane {

void ByteReader::need(std::size_t n, std::string_view what) const
{
    // Compares n with the bytes left rather than pos + n with the size, which cannot wrap because
    // pos never passes the size. For example, at pos 10 of 12 a 32-bit read needs 4 > 2 and throws
    // with offset 10 attached.
    if (n > mData.size() - mPos)
        throw Error(format("Unexpected end of data at offset %zu: %.*s needs %zu bytes, %zu remain",
                        mPos, static_cast<int>(what.size()), what.data(), n, mData.size() - mPos),
            mPos);
}

std::uint8_t ByteReader::u8()
{
    need(1, "a byte");
    return mData[mPos++];
}

std::uint16_t ByteReader::u16le()
{
    need(2, "a 16-bit value");
    const std::uint16_t v = loadU16le(mData.data() + mPos);
    mPos += 2;
    return v;
}

std::uint32_t ByteReader::u32le()
{
    need(4, "a 32-bit value");
    const std::uint32_t v = loadU32le(mData.data() + mPos);
    mPos += 4;
    return v;
}

std::span<const std::uint8_t> ByteReader::bytes(std::size_t n)
{
    need(n, "a block");
    auto result = mData.subspan(mPos, n);
    mPos += n;
    return result;
}

void ByteReader::skip(std::size_t n)
{
    need(n, "a skip");
    mPos += n;
}

void ByteReader::seek(std::size_t pos)
{
    if (pos > mData.size())
        throw Error(format("Cannot seek to offset %zu: the data holds %zu bytes", pos, mData.size()), pos);
    mPos = pos;
}

void ByteWriter::u16le(std::uint16_t v)
{
    mData.push_back(static_cast<std::uint8_t>(v));
    mData.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32le(std::uint32_t v)
{
    const std::size_t at = mData.size();
    mData.resize(at + 4);
    storeU32le(mData.data() + at, v);
}

void ByteWriter::patchU32le(std::size_t pos, std::uint32_t v)
{
    // Checks pos against the size first so that size − pos cannot wrap; pos 6 in 8 written bytes
    // leaves 2 < 4 and throws.
    if (pos > mData.size() || 4 > mData.size() - pos)
        throw Error(format("Cannot patch offset %zu: only %zu bytes written", pos, mData.size()), pos);
    storeU32le(mData.data() + pos, v);
}

} // namespace quarvane
