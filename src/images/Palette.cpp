#include "images/Palette.h"

namespace quarvane {

Palette Palette::grayscale()
{
    Palette p;
    for (int k = 0; k < pal::kColors; ++k) {
        const auto v = static_cast<std::uint8_t>(k);
        p.colors[static_cast<std::size_t>(k)] = {v, v, v};
    }
    return p;
}

} // namespace quarvane
