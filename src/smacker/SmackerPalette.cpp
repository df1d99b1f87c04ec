/*
 * Builds Smacker palettes in 6-bit-per-channel colour. A ColourHistogram counts pixels into
 * 64×64×64 cells, and chooseColours turns those counts into at most 256 colours by median cut and
 * then k-means refinement. arrangePalette places the chosen colours into a 256-entry palette,
 * keeping any colour that already sits at an index of the previous palette at that index.
 * PaletteMatcher maps RGB pixels to the nearest palette index; nearest relies on the per-cell
 * cache that setPalette sizes and resets.
 */
#include "smacker/SmackerPalette.h"

#include <algorithm>
#include <limits>

namespace quarvane::smacker {

namespace {

// One bin per 6-bit colour, 262144 in all.
constexpr std::size_t kBins = 64 * 64 * 64;
constexpr std::size_t kPaletteSize = 256;

std::size_t binOf(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Drops the low two bits of each channel and packs r into bits 12–17, g into 6–11 and b into
    // 0–5; (255,128,4) becomes (63,32,1), which is bin 63·4096 + 32·64 + 1 = 260097.
    return (static_cast<std::size_t>(r >> 2) << 12) | (static_cast<std::size_t>(g >> 2) << 6) | (b >> 2);
}

struct Bin {
    std::array<int, 3> colour;   // 6-bit
    std::uint32_t count;
};

struct Box {
    std::size_t begin;
    std::size_t end;
    double error;   // count-weighted squared spread along its widest axis
    int axis;
};

// For each axis, squares − sum²/total equals the sum of n·(x − mean)². The box records the largest
// of these and its axis. A box holding a single bin gets error 0, so it is never chosen for
// splitting.
Box measure(std::vector<Bin>& bins, std::size_t begin, std::size_t end)
{
    Box box{begin, end, 0.0, 0};
    std::array<double, 3> sum{};
    std::array<double, 3> squares{};
    double total = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double n = bins[i].count;
        total += n;
        for (int c = 0; c < 3; ++c) {
            sum[c] += n * bins[i].colour[c];
            squares[c] += n * bins[i].colour[c] * bins[i].colour[c];
        }
    }
    for (int c = 0; c < 3; ++c) {
        const double spread = squares[c] - sum[c] * sum[c] / total;
        if (spread > box.error) {
            box.error = spread;
            box.axis = c;
        }
    }
    if (end - begin < 2)
        box.error = 0;
    return box;
}

// Count-weighted mean of the range, rounded to nearest and clamped to the 6-bit range 0–63.
std::array<std::uint8_t, 3> meanOf(const std::vector<Bin>& bins, std::size_t begin, std::size_t end)
{
    std::array<double, 3> sum{};
    double total = 0;
    for (std::size_t i = begin; i < end; ++i) {
        total += bins[i].count;
        for (int c = 0; c < 3; ++c)
            sum[c] += static_cast<double>(bins[i].count) * bins[i].colour[c];
    }
    std::array<std::uint8_t, 3> mean{};
    for (int c = 0; c < 3; ++c)
        mean[c] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(sum[c] / total + 0.5), 0, 63));
    return mean;
}

// Squared distance in 6-bit space; at most 3·63² = 11907, so it fits in an int.
int distance6(const std::array<int, 3>& a, const std::array<std::uint8_t, 3>& b)
{
    int d = 0;
    for (int c = 0; c < 3; ++c) {
        const int e = a[c] - b[c];
        d += e * e;
    }
    return d;
}

} // namespace

ColourHistogram::ColourHistogram() : mCounts(kBins, 0) {}

void ColourHistogram::add(std::span<const std::uint8_t> rgb, std::size_t step)
{
    // Trailing bytes that do not make a whole pixel are ignored; step samples every step-th pixel.
    const std::size_t pixels = rgb.size() / 3;
    for (std::size_t p = 0; p < pixels; p += step) {
        ++mCounts[binOf(rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2])];
        ++mTotal;
    }
}

void ColourHistogram::clear()
{
    std::fill(mCounts.begin(), mCounts.end(), 0);
    mTotal = 0;
}

std::vector<std::array<std::uint8_t, 3>> ColourHistogram::chooseColours(int refineSteps, std::size_t maxColours) const
{
    std::vector<Bin> bins;
    for (std::size_t i = 0; i < kBins; ++i)
        if (mCounts[i] > 0)
            bins.push_back({{static_cast<int>(i >> 12), static_cast<int>((i >> 6) & 63), static_cast<int>(i & 63)},
                mCounts[i]});
    std::vector<std::array<std::uint8_t, 3>> colours;
    maxColours = std::min(maxColours, kPaletteSize);
    // When there are no more distinct cells than allowed, those cells are returned exactly, in bin
    // order, with no median cut or refinement.
    if (bins.size() <= maxColours) {
        for (const Bin& bin : bins)
            colours.push_back({static_cast<std::uint8_t>(bin.colour[0]), static_cast<std::uint8_t>(bin.colour[1]),
                static_cast<std::uint8_t>(bin.colour[2])});
        return colours;
    }

    // Median cut: split the box of the largest spread at the median of its
    // widest axis until there are enough boxes.
    std::vector<Box> boxes{measure(bins, 0, bins.size())};
    while (boxes.size() < maxColours) {
        const auto worst = std::max_element(boxes.begin(), boxes.end(),
            [](const Box& a, const Box& b) { return a.error < b.error; });
        // When no box can be split, the loop stops early, so fewer than maxColours colours can
        // result.
        if (worst->error <= 0)
            break;
        const Box box = *worst;
        const auto first = bins.begin() + static_cast<std::ptrdiff_t>(box.begin);
        const auto last = bins.begin() + static_cast<std::ptrdiff_t>(box.end);
        std::sort(first, last, [&](const Bin& a, const Bin& b) { return a.colour[box.axis] < b.colour[box.axis]; });
        std::uint64_t total = 0;
        for (auto it = first; it != last; ++it)
            total += it->count;
        std::uint64_t running = 0;
        std::size_t split = box.begin;
        // Walks to the weighted median. With counts 5,1,1,1 the total is 8 and half is 4; the
        // first bin alone exceeds 4, so split stays at begin.
        while (split < box.end - 1 && running + bins[split].count <= total / 2)
            running += bins[split++].count;
        // Forces at least one bin into the lower half, so both new boxes are non-empty (1 and 3
        // bins in the example above).
        split = std::max(split, box.begin + 1);
        *worst = measure(bins, box.begin, split);
        boxes.push_back(measure(bins, split, box.end));
    }
    for (const Box& box : boxes)
        colours.push_back(meanOf(bins, box.begin, box.end));

    // k-means: each bin to its nearest colour, each colour to the mean of
    // its bins.
    std::vector<std::array<double, 4>> sums(colours.size());
    // sums[k][3] holds the total count assigned to colour k. A colour that attracts no bins keeps
    // its previous value.
    for (int step = 0; step < refineSteps; ++step) {
        std::fill(sums.begin(), sums.end(), std::array<double, 4>{});
        for (const Bin& bin : bins) {
            std::size_t best = 0;
            int bestDistance = std::numeric_limits<int>::max();
            for (std::size_t k = 0; k < colours.size(); ++k) {
                const int d = distance6(bin.colour, colours[k]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
            for (int c = 0; c < 3; ++c)
                sums[best][static_cast<std::size_t>(c)] += static_cast<double>(bin.count) * bin.colour[c];
            sums[best][3] += bin.count;
        }
        for (std::size_t k = 0; k < colours.size(); ++k)
            if (sums[k][3] > 0)
                for (int c = 0; c < 3; ++c)
                    colours[k][c] = static_cast<std::uint8_t>(
                        std::clamp(static_cast<int>(sums[k][static_cast<std::size_t>(c)] / sums[k][3] + 0.5), 0, 63));
    }
    // Refinement can move two colours onto the same value, so duplicates are removed and the
    // result can be shorter than the number of boxes.
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return colours;
}

void PaletteMatcher::setPalette(const Palette6& palette)
{
    mPalette = palette;
    for (std::size_t i = 0; i < kPaletteSize; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            mShown[i][c] = expandComponent(palette[i][c]);
    // Each cell is reset to -1 (not yet matched), because answers cached for the old palette no
    // longer hold.
    mCache.assign(kBins, -1);
}

std::uint8_t PaletteMatcher::nearest(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // A reference into the cache, so the search below stores its answer for every later pixel in
    // the same cell.
    std::int16_t& cached = mCache[binOf(r, g, b)];
    if (cached < 0) {
        // The middle of the 6-bit cell stands for every colour in it.
        const int cr = (r & 0xFC) | 2;
        const int cg = (g & 0xFC) | 2;
        const int cb = (b & 0xFC) | 2;
        int bestDistance = std::numeric_limits<int>::max();
        for (std::size_t i = 0; i < kPaletteSize; ++i) {
            const int dr = mShown[i][0] - cr;
            const int dg = mShown[i][1] - cg;
            const int db = mShown[i][2] - cb;
            const int d = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lowest index when two entries are equally close.
            if (d < bestDistance) {
                bestDistance = d;
                cached = static_cast<std::int16_t>(i);
            }
        }
    }
    return static_cast<std::uint8_t>(cached);
}

Palette6 arrangePalette(const Palette6& previous, std::span<const std::array<std::uint8_t, 3>> colours,
    const std::array<bool, 256>& pinned)
{
    // Entries that no colour claims keep their previous values.
    Palette6 next = previous;
    std::array<bool, kPaletteSize> taken = pinned;
    std::array<bool, kPaletteSize> matched{};
    std::vector<std::array<std::uint8_t, 3>> placeLater;
    for (const auto& colour : colours) {
        bool found = false;
        // matched stops two equal colours from claiming the same index. A colour can also claim a
        // pinned index whose previous value it already equals.
        for (std::size_t i = 0; i < kPaletteSize && !found; ++i)
            if (!matched[i] && previous[i] == colour) {
                matched[i] = taken[i] = true;
                found = true;
            }
        if (!found)
            placeLater.push_back(colour);
    }
    std::size_t free = 0;
    for (const auto& colour : placeLater) {
        // Colours not found in the previous palette fill the lowest indices that are neither
        // pinned nor claimed. Once no such index remains, the rest of the colours are dropped.
        while (free < kPaletteSize && taken[free])
            ++free;
        if (free == kPaletteSize)
            break;
        next[free] = colour;
        taken[free] = true;
    }
    return next;
}

} // namespace quarvane::smacker
