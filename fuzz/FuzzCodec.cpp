// Any bytes as a compressed entry stream: decoding into buffers of several
// sizes and the detection peek end in a value or an Error. Any bytes as an
// entry's content: encoding and decoding again gives them back.
#include "FuzzTarget.h"
#include "archive/Codec.h"
#include "base/Error.h"

#include <algorithm>

using namespace quarvane;

namespace {
// Larger inputs teach the encoder nothing new and slow every run down.
constexpr std::size_t kMaxRoundTrip = 1 << 16;
} // namespace

QUARVANE_FUZZ_TARGET(codec)
{
    for (const std::size_t unpacked : {std::size_t{0}, bytes.size(), bytes.size() * 4, bytes.size() * 9}) {
        try {
            codec::decode(bytes, unpacked);
        } catch (const Error&) {
        }
    }
    fuzz::require(codec::peekDecode(bytes).size() <= codec::kPeekOutput, "the peek stays within its size");

    const auto input = bytes.first(std::min(bytes.size(), kMaxRoundTrip));
    const auto stream = codec::encode(input);
    const auto decoded = codec::decode(stream, input.size());
    fuzz::require(std::equal(decoded.begin(), decoded.end(), input.begin(), input.end()),
        "decoding an encoded stream gives the input back");
}
