// Choosing a film's colours: a histogram of 6-bit colours, cut into at most
// 256 by median cut (refined by k-means), and the nearest palette colour
// for any RGB colour.
#pragma once

#include "smacker/SmackerCoding.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quarvane::smacker {

// How often each colour occurs, components cut to the palette's 6 bits.
class ColourHistogram {
public:
    ColourHistogram();
    // Counts every step-th pixel of rgb (3 bytes a pixel).
    void add(std::span<const std::uint8_t> rgb, std::size_t step);
    void clear();
    bool empty() const { return mTotal == 0; }

    // At most maxColours colours that stand for the counted ones;
    // refineSteps rounds of k-means after the median cut.
    std::vector<std::array<std::uint8_t, 3>> chooseColours(int refineSteps, std::size_t maxColours = 256) const;

private:
    std::vector<std::uint32_t> mCounts;
    std::uint64_t mTotal = 0;
};

// A palette with its colours as the decoder shows them, and a cache of the
// nearest entry for each 6-bit colour.
class PaletteMatcher {
public:
    void setPalette(const Palette6& palette);
    const Palette6& palette() const { return mPalette; }
    const std::array<std::uint8_t, 3>& shown(int index) const { return mShown[static_cast<std::size_t>(index)]; }
    std::uint8_t nearest(std::uint8_t r, std::uint8_t g, std::uint8_t b);

private:
    Palette6 mPalette{};
    std::array<std::array<std::uint8_t, 3>, 256> mShown{};
    std::vector<std::int16_t> mCache;
};

// The palette that holds colours (6-bit) with as many as possible at the
// index they have in previous, so that what the frames share keeps its
// indices; the pinned entries and those not needed keep previous' colour.
Palette6 arrangePalette(const Palette6& previous, std::span<const std::array<std::uint8_t, 3>> colours,
    const std::array<bool, 256>& pinned = {});

} // namespace quarvane::smacker
