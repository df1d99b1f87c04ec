// Any bytes as a PNG file: decoding ends in a picture or an Error, and a
// decoded picture written as PNG again reads back the same.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "images/Png.h"

using namespace quarvane;

namespace {
// Pictures beyond this many pixels only slow the run down.
constexpr std::size_t kMaxRoundTripPixels = 1 << 18;
} // namespace

QUARVANE_FUZZ_TARGET(png)
{
    PngPicture picture;
    try {
        picture = decodePng(bytes);
    } catch (const Error&) {
        return;
    }
    fuzz::require(picture.image.pixels.size()
            == static_cast<std::size_t>(picture.image.width) * static_cast<std::size_t>(picture.image.height),
        "a decoded picture has one index per pixel");
    if (picture.image.pixels.empty() || picture.image.pixels.size() > kMaxRoundTripPixels)
        return;
    const auto again = decodePng(encodePng(picture.image, picture.palette, picture.transparentIndex));
    fuzz::require(again.image == picture.image, "a written picture reads back the same");
}
