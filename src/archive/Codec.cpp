// Placeholder codec: a plain ring decoder and a literal-only encoder, to be
// replaced by the fast decoder and the tree encoder.
#include "archive/Codec.h"

#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <array>

namespace quarvane::codec {

std::size_t decodeInto(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out)
{
    std::array<std::uint8_t, kRingSize> ring{};
    std::size_t w = 0, in = 0, n = 0;
    unsigned flags = 0;
    auto next = [&]() -> std::uint8_t {
        if (in >= stream.size())
            throw Error(format("The compressed data ends early: %zu of %zu bytes decoded", n, out.size()));
        return stream[in++];
    };
    while (n < out.size()) {
        flags >>= 1;
        if (!(flags & 0x100))
            flags = next() | 0xFF00u;
        if (flags & 1) {
            out[n++] = ring[w] = next();
            w = (w + 1) & kRingMask;
        } else {
            const std::uint8_t a = next(), b = next();
            const std::size_t p = a + 256u * (b & 0x0Fu);
            const std::size_t len = (b >> 4) + kMinMatch;
            for (std::size_t k = 0; k < len && n < out.size(); ++k) {
                out[n++] = ring[w] = ring[(p + k) & kRingMask];
                w = (w + 1) & kRingMask;
            }
        }
    }
    return in;
}

std::vector<std::uint8_t> decode(std::span<const std::uint8_t> stream, std::size_t unpackedSize)
{
    std::vector<std::uint8_t> out(unpackedSize);
    decodeInto(stream, out);
    return out;
}

void decodeFile(File& in, std::uint64_t streamLength, std::size_t unpackedSize, File& out)
{
    std::vector<std::uint8_t> stream(streamLength);
    stream.resize(in.read(stream));
    out.write(decode(stream, unpackedSize));
}

std::vector<std::uint8_t> peekDecode(std::span<const std::uint8_t> stream)
{
    std::vector<std::uint8_t> out(kPeekOutput);
    stream = stream.first(std::min(stream.size(), kPeekInput));
    try {
        decodeInto(stream, out);
    } catch (const Error&) {
    }
    return out;
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> input, StatusSink&)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < input.size(); i += 8) {
        const std::size_t n = std::min<std::size_t>(8, input.size() - i);
        out.push_back(static_cast<std::uint8_t>((1u << n) - 1));
        out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(i), input.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    return out;
}

void encodeFile(const std::string& sourcePath, const std::string& targetPath, StatusSink& status)
{
    const auto data = readWholeFile(sourcePath);
    writeWholeFile(targetPath, encode(data, status));
}

} // namespace quarvane::codec
