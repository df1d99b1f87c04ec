/*
 * Checks ByteReader's little-endian reads and bounds checks, and that ByteWriter writes the same
 * layout back. Reads advance a position, and a read past the end throws with the offset and counts
 * without moving the reader. patchU32le overwrites bytes already written and fails outside them.
 */
#include "base/ByteReader.h"
#include "base/Error.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace quarvane {
namespace {

using test::errorOf;


TEST(ByteReader, ReadsLittleEndianValuesInOrder)
{
    const std::uint8_t data[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB};
    ByteReader r(data);
    EXPECT_EQ(r.u8(), 0x01);
    // The next two bytes, 0x34 then 0x12, form 0x1234 low byte first.
    EXPECT_EQ(r.u16le(), 0x1234);
    EXPECT_EQ(r.u32le(), 0x12345678u);
    EXPECT_EQ(r.remaining(), 2u);
    const auto rest = r.bytes(2);
    EXPECT_EQ(rest[1], 0xBB);
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteReader, ReadsPastTheEndFailWithoutWrapping)
{
    const std::uint8_t data[] = {1, 2, 3};
    ByteReader r(data);
    // Leaves one byte at offset 2, too few for a 16-bit read.
    r.skip(2);
    EXPECT_EQ(errorOf([&] { r.u16le(); }),
        "Unexpected end of data at offset 2: a 16-bit value needs 2 bytes, 1 remain");
    EXPECT_NE(errorOf([&] { r.bytes(std::numeric_limits<std::size_t>::max()); }), "(no error)")
        << "a huge length must not wrap around the check";
    // Seeking to 4 is past the 3-byte buffer, while 3, the end itself, is allowed below.
    EXPECT_NE(errorOf([&] { r.seek(4); }), "(no error)");
    EXPECT_EQ(r.pos(), 2u) << "a failed read does not move the reader";
    r.seek(3);
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteWriter, MirrorsTheReader)
{
    ByteWriter w;
    w.u8(1);
    w.u16le(0x1234);
    w.u32le(0);
    // The writer holds 1 + 2 + 4 = 7 bytes, and the patch fills the four zero bytes at offset 3.
    w.patchU32le(3, 0xDEADBEEF);
    ByteReader r(w.data());
    EXPECT_EQ(r.u8(), 1);
    EXPECT_EQ(r.u16le(), 0x1234);
    EXPECT_EQ(r.u32le(), 0xDEADBEEFu);
    // Four bytes at offset 4 would run to byte 8, past the 7 written.
    EXPECT_NE(errorOf([&] { w.patchU32le(4, 0); }), "(no error)");
}

} // namespace
} // namespace quarvane
