// An 8-bit indexed picture in memory: width × height palette indices, rows
// top-down, no padding between rows. Every picture the image subsystem reads
// or writes passes through this type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quarvane {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;   // width × height, row y at y × width

    IndexedImage() = default;
    // A picture of the given size, every pixel set to fill.
    IndexedImage(int w, int h, std::uint8_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill)
    {
    }

    std::uint8_t at(int x, int y) const { return pixels[index(x, y)]; }
    std::uint8_t& at(int x, int y) { return pixels[index(x, y)]; }
    std::uint8_t* row(int y) { return pixels.data() + index(0, y); }
    const std::uint8_t* row(int y) const { return pixels.data() + index(0, y); }

    bool operator==(const IndexedImage&) const = default;

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

// Draws the picture rows top .. top + band.height − 1 into band, whose
// width is the picture's: how the writers of large pictures ask for their
// rows a band at a time.
using DrawBand = std::function<void(int top, IndexedImage& band)>;

} // namespace quarvane
