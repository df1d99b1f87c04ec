/*
 * Packs an unpacked tileset in stages that work on copies of its parts. removeUnusedMegatiles
 * renumbers the megatiles the tile groups name and rebuilds the Minitile Mapping Info for them.
 * countMinitiles gathers the distinct minitile references of the megatiles after the masks, and
 * mergeMinitiles numbers them afresh and folds equal or mirrored ones together. renumberMapping
 * and buildMinitiles then write the new references and pixels. packParts runs these in that order
 * and reports phases, counts and progress to a PackMonitor whose breathe() may cancel;
 * PackedTilesetFiles writes all three parts before replacing any file.
 */
#include "maps/Pack.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Text.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace quarvane {

namespace {

using namespace tileset;

// One for each PackFactor; parsePackFactor turns the index of a matching name in
// pack::kFactorNames into the enumerator at that position.
constexpr int kFactorCount = 5;
constexpr int kMaxRefMinitile = 0xFFFF >> kRefNumberShift;   // the highest minitile a reference can name
// New minitiles are numbered from the first slot after the masks, so this many fit below the
// highest reference; mergeMinitiles stops with kTooManyMinitiles when one more would be needed.
constexpr int kMaxNewMinitiles = kMaxRefMinitile + 1 - kMaskMinitileSlots;

constexpr const char* kGroupBeyondMegatiles = "Tile group %d names megatile %d; the tileset has %d megatiles.";
constexpr const char* kRefBeyondMinitiles =
    "Megatile %d refers to minitile %d; the Map Minitiles hold %d minitiles.";
constexpr const char* kTooManyMinitiles =
    "The tileset uses more than %d different minitiles; a tileset can refer to no more beside the masks.";

// One distinct minitile reference of the megatiles being packed.
struct Minitile {
    // The reference as it stands in the unpacked Minitile Mapping Info, without mirror bits;
    // renumberMapping looks it up by this key.
    std::uint16_t oldRef = 0;
    // How many references name it; a merge adds the merged minitile's uses to the one it joins and
    // sets its own to 0, which then means it gets no pixels of its own.
    int uses = 0;
    // Set by mergeMinitiles: kFirstNewRef + kRefStep × its rank among the survivors, or a
    // survivor's reference ORed with mirror bits.
    std::uint16_t newRef = 0;
    // ComparisonCode of its pixels, set only when merging; only minitiles with equal codes are
    // compared pixel by pixel.
    int code = 0;
};

// Little-endian, the byte order loadU16le reads back.
void storeU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Mirror bits are masked off, and the remaining number scaled by kRefByteFactor gives the byte
// offset into the Map Minitiles.
std::span<const std::uint8_t, kMinitileSize> pixelsOf(const Tileset& t, std::uint16_t ref)
{
    return std::span<const std::uint8_t, kMinitileSize>(
        t.minitiles.data() + static_cast<std::size_t>(ref & kRefNumberMask) * kRefByteFactor, kMinitileSize);
}

// The mirroring under which b shows a's pixels, tried in the order of the
// factors up to factor; nullopt when none holds.
std::optional<std::uint16_t> mirroringBetween(std::span<const std::uint8_t, kMinitileSize> a,
    std::span<const std::uint8_t, kMinitileSize> b, PackFactor factor)
{
    // Each test runs only when the factor reaches it in enum order, and the first that holds wins,
    // so a minitile equal to its own mirror image is reported as plainly equal (0).
    constexpr int s = kMinitileSide;
    if (factor >= PackFactor::Low && std::equal(a.begin(), a.end(), b.begin()))
        return std::uint16_t{0};
    // Upside down: row j of b is row s − 1 − j of a.
    if (factor >= PackFactor::Medium) {
        bool holds = true;
        for (int j = 0; j < s && holds; ++j)
            holds = std::equal(b.begin() + j * s, b.begin() + (j + 1) * s, a.begin() + (s - 1 - j) * s);
        if (holds)
            return kMirrorUpsideDown;
    }
    // Left-right: row j of b is row j of a read backwards.
    if (factor >= PackFactor::High) {
        bool holds = true;
        for (int j = 0; j < s && holds; ++j)
            holds = std::equal(b.begin() + j * s, b.begin() + (j + 1) * s,
                std::make_reverse_iterator(a.begin() + (j + 1) * s));
        if (holds)
            return kMirrorLeftRight;
    }
    // Turned by 180 degrees: all of b is all of a read backwards.
    if (factor >= PackFactor::Maximum && std::equal(b.begin(), b.end(), a.rbegin()))
        return kMirrorBoth;
    return std::nullopt;
}

int percentOf(std::size_t done, std::size_t total)
{
    // Whole percent rounded down, e.g. 3 of 8 gives 37; an empty total counts as finished.
    return total > 0 ? static_cast<int>(done * 100 / total) : 100;
}

void showMinitileCount(PackCounts& counts, std::size_t minitiles, PackMonitor& monitor)
{
    counts.minitiles = static_cast<int>(minitiles);
    // The size of the Map Minitiles that this many minitiles would make, masks included.
    counts.size = kMinitileSize * minitiles + kMaskBytes;
    monitor.showCounts(counts);
}

// Drops the megatiles no tile group uses: the groups and the Minitile
// Mapping Info are renumbered so the used ones follow the masks in their
// old order. Returns how many megatiles beside the masks remain.
int removeUnusedMegatiles(const Tileset& t, PackedTileset& out, PackCounts& counts, PackMonitor& monitor)
{
    const int n = t.megatileCount();
    monitor.setStatus(pack::kCountingUnused);
    std::map<std::uint16_t, std::uint16_t> renumbered;   // old megatile → new, ascending
    // A variant word of 0 means no megatile and is neither counted nor renumbered; the ordered map
    // keeps the used megatiles ascending by old number, so their new numbers keep the old order.
    for (int g = 0; g < t.groupCount(); ++g)
        for (int v = 0; v < kVariants; ++v)
            if (const std::uint16_t w = t.variantMegatile(g, v); w != 0) {
                if (w >= n)
                    throw Error(format(kGroupBeyondMegatiles, g, w, n));
                renumbered.emplace(w, 0);
            }
    const int m = static_cast<int>(renumbered.size());
    counts.megatiles = m;
    monitor.showCounts(counts);
    monitor.breathe();

    // New numbers follow the masks: used megatiles 20, 31 and 40 become 16, 17 and 18.
    int next = kMaskMegatiles;
    for (auto& [old, fresh] : renumbered)
        fresh = static_cast<std::uint16_t>(next++);

    monitor.setStatus(pack::kRemovingUnused);
    // Each group of kGroupSize bytes starts with kVariants little-endian megatile words, rewritten
    // here in the copied groups.
    for (std::size_t pos = 0; pos + kGroupExtraOffset <= out.groups.size(); pos += kGroupSize)
        for (int v = 0; v < kVariants; ++v) {
            std::uint8_t* word = out.groups.data() + pos + 2 * static_cast<std::size_t>(v);
            if (const std::uint16_t w = loadU16le(word); w != 0)
                storeU16(word, renumbered.at(w));
        }
    monitor.breathe();

    monitor.setStatus(pack::kBuildingTempMapping);
    // The new mapping holds the masks' records unchanged, then each used megatile's record moved
    // from its old slot to its new one; records of unused megatiles are dropped.
    out.miniMapping.assign(static_cast<std::size_t>(m + kMaskMegatiles) * kMegatileRecordSize, 0);
    std::copy_n(t.miniMapping.begin(), kMaskMegatiles * kMegatileRecordSize, out.miniMapping.begin());
    for (const auto& [old, fresh] : renumbered)
        std::copy_n(t.miniMapping.begin() + static_cast<std::ptrdiff_t>(old * kMegatileRecordSize),
            kMegatileRecordSize, out.miniMapping.begin() + static_cast<std::ptrdiff_t>(fresh * kMegatileRecordSize));
    monitor.breathe();
    // m excludes the masks.
    return m;
}

// The distinct minitile references of megatiles 16 .. 16 + m − 1 with how
// often each is used, in ascending order of the references.
std::vector<Minitile> countMinitiles(const Tileset& t, const std::vector<std::uint8_t>& miniMapping, int m)
{
    // An ordered map, so the list comes out ascending by reference; mergeMinitiles relies on that
    // order to number survivors and to merge later minitiles into earlier ones.
    std::map<std::uint16_t, int> uses;
    const int minitileCount = t.minitileCount();
    for (int k = kMaskMegatiles; k < m + kMaskMegatiles; ++k)
        for (int i = 0; i < kRefsPerMegatile; ++i) {
            const std::uint16_t r = loadU16le(miniMapping.data() + static_cast<std::size_t>(k) * kMegatileRecordSize + 2 * i);
            // A zero reference is an empty slot and is not counted.
            if (r == 0)
                continue;
            // Mirror bits here mean the megatiles already share minitiles, which this packing
            // cannot undo.
            if ((r & kMirrorMask) != 0)
                throw Error(pack::kAlreadyPacked);
            // The reference must name a minitile the tileset holds, or pixelsOf would read beyond
            // the Map Minitiles.
            if ((r >> kRefNumberShift) >= minitileCount)
                throw Error(format(kRefBeyondMinitiles, k, r >> kRefNumberShift, minitileCount));
            ++uses[r];
        }
    std::vector<Minitile> list;
    list.reserve(uses.size());
    for (const auto& [ref, count] : uses)
        list.push_back({ref, count, 0, 0});
    return list;
}

// Gives every used minitile its new reference in list order; with a factor,
// each later minitile that equals it (or mirrors it, as far as the factor
// allows) is merged into it and refers to it mirrored. Returns how many
// minitiles remain.
std::size_t mergeMinitiles(const Tileset& t, std::vector<Minitile>& list, PackFactor factor, PackCounts& counts,
    PackMonitor& monitor)
{
    const bool merging = factor != PackFactor::None;
    // Minitiles with equal codes, in ascending order of their references.
    std::unordered_map<int, std::vector<std::size_t>> byCode;
    // Codes are made only when merging; with PackFactor::None every minitile just takes the next
    // new reference.
    if (merging) {
        monitor.setStatus(pack::kCreatingCodes);
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i].code = ComparisonCode(pixelsOf(t, list[i].oldRef));
            byCode[list[i].code].push_back(i);
        }
        monitor.breathe();
        monitor.setStatus(pack::kSearching);
    }

    // k counts the minitiles that remain; each merge takes one off.
    std::size_t k = list.size();
    int fresh = 0;
    for (std::size_t a = 0; a < list.size(); ++a) {
        Minitile& first = list[a];
        // A minitile with no uses was merged into an earlier one and already holds its reference.
        if (first.uses > 0) {
            // Checked before a survivor is numbered, so the error comes as soon as one more new
            // reference would pass the highest a reference can hold.
            if (fresh >= kMaxNewMinitiles)
                throw Error(format(kTooManyMinitiles, kMaxNewMinitiles));
            // Survivors get consecutive references: the first 1024, the second 1028, the third
            // 1032.
            first.newRef = static_cast<std::uint16_t>(pack::kFirstNewRef + pack::kRefStep * fresh++);
            if (merging) {
                const std::size_t before = k;
                const auto pixels = pixelsOf(t, first.oldRef);
                // Only later, unmerged minitiles with the same code are tried; e.g. with factor
                // Medium, if B is A upside down, B takes A's reference with kMirrorUpsideDown set,
                // A's uses grow by B's, and B is left out of the Map Minitiles.
                for (const std::size_t b : byCode[first.code]) {
                    Minitile& other = list[b];
                    if (b <= a || other.uses == 0)
                        continue;
                    if (const auto mirroring = mirroringBetween(pixels, pixelsOf(t, other.oldRef), factor)) {
                        first.uses += other.uses;
                        other.uses = 0;
                        other.newRef = static_cast<std::uint16_t>(first.newRef | *mirroring);
                        --k;
                    }
                }
                // The counts are shown again only when this minitile absorbed others.
                if (k != before)
                    showMinitileCount(counts, k, monitor);
            }
        }
        if (merging) {
            // Progress runs over the list only while merging.
            monitor.setProgress(percentOf(a + 1, list.size()));
            monitor.breathe();
        }
    }
    return k;
}

// Replaces every minitile reference of megatiles 16 .. 16 + m − 1 with its
// new one.
void renumberMapping(std::vector<std::uint8_t>& miniMapping, int m, const std::vector<Minitile>& list)
{
    // Every old reference, merged ones included, maps to its new one, mirror bits and all.
    std::unordered_map<std::uint16_t, std::uint16_t> newRefs;
    for (const Minitile& mt : list)
        newRefs.emplace(mt.oldRef, mt.newRef);
    for (int megatile = kMaskMegatiles; megatile < m + kMaskMegatiles; ++megatile)
        for (int i = 0; i < kRefsPerMegatile; ++i) {
            std::uint8_t* word = miniMapping.data() + static_cast<std::size_t>(megatile) * kMegatileRecordSize + 2 * i;
            const std::uint16_t r = loadU16le(word);
            // Empty slots stay zero.
            if (r == 0)
                continue;
            const auto found = newRefs.find(r);
            if (found == newRefs.end())
                throw Error(pack::kMinitileNotFound);
            storeU16(word, found->second);
        }
}

// The new Map Minitiles of size bytes: the masks, then every minitile that
// remains at its new reference.
std::vector<std::uint8_t> buildMinitiles(const Tileset& t, const std::vector<Minitile>& list, std::size_t size)
{
    // size is kMinitileSize for each survivor plus the mask bytes, as counted by mergeMinitiles;
    // everything beyond the masks starts zeroed.
    std::vector<std::uint8_t> minitiles(size, 0);
    std::copy_n(t.minitiles.begin(), kMaskBytes, minitiles.begin());
    for (const Minitile& mt : list)
        if (mt.uses > 0) {
            const auto from = pixelsOf(t, mt.oldRef);
            std::copy(from.begin(), from.end(),
                minitiles.begin() + static_cast<std::ptrdiff_t>(std::size_t{mt.newRef} * kRefByteFactor));
        }
    return minitiles;
}

// The packing itself; PackTileset adds the "Aborted" status to a cancel.
PackedTileset packParts(const Tileset& t, const PackOptions& options, PackMonitor& monitor)
{
    const int n = t.megatileCount();
    PackCounts counts;
    // The start counts exclude the masks: megatiles beyond the first 16 and minitiles beyond the
    // mask bytes.
    counts.megatiles = counts.megatilesAtStart = n - kMaskMegatiles;
    counts.minitiles = counts.minitilesAtStart = static_cast<int>((t.minitiles.size() - kMaskBytes) / kMinitileSize);
    counts.size = counts.sizeAtStart = t.minitiles.size();
    monitor.showCounts(counts);

    PackedTileset out;
    // The groups are copied so that the input tileset stays unchanged; removeUnusedMegatiles
    // rewrites only the copy.
    out.groups = t.groups;
    // Without removal every megatile after the masks is kept and the mapping is copied as it is.
    int m = n - kMaskMegatiles;
    if (options.removeUnused)
        m = removeUnusedMegatiles(t, out, counts, monitor);
    else
        out.miniMapping = t.miniMapping;

    monitor.setStatus(pack::kCountingMinitiles);
    std::vector<Minitile> list = countMinitiles(t, out.miniMapping, m);
    showMinitileCount(counts, list.size(), monitor);
    monitor.breathe();

    const std::size_t size = kMinitileSize * mergeMinitiles(t, list, options.factor, counts, monitor) + kMaskBytes;
    // From the warning limit on, packing goes on only when the monitor answers to go on; otherwise
    // it ends as a cancel.
    if (size >= pack::kSizeWarningLimit && !monitor.goOnTooLarge())
        throw Cancelled();

    monitor.setStatus(pack::kRebuildingMapping);
    // Renumbering comes after the merge, since only then is every new reference known.
    renumberMapping(out.miniMapping, m, list);
    monitor.breathe();

    monitor.setStatus(pack::kBuildingMinitiles);
    out.minitiles = buildMinitiles(t, list, size);
    return out;
}

Error cannotOpen(const std::string& path, const SystemError& e)
{
    // Used both when a file cannot be opened and when it cannot be written, so the message always
    // names the path.
    return Error(std::string(pack::kCannotOpenOutput) + " " + inQuotes(path) + " : " + e.what());
}

} // namespace

std::optional<PackFactor> parsePackFactor(std::string_view text)
{
    // Surrounding space is trimmed and case is ignored, so " High " gives PackFactor::High; any
    // other text gives nullopt.
    for (int i = 0; i < kFactorCount; ++i)
        if (iequals(trim(text), pack::kFactorNames[i]))
            return static_cast<PackFactor>(i);
    return std::nullopt;
}

int ComparisonCode(std::span<const std::uint8_t, kMinitileSize> minitile)
{
    int code = 0;
    for (int y = 0; y < kMinitileSide; ++y)
        for (int x = 0; x < kMinitileSide; ++x) {
            // The weight depends only on the distance to the nearest edge, four times as much for
            // rows: pixel (y 5, x 2) and its mirror positions (2, 2), (5, 5) and (2, 5) all weigh
            // 4 × 2 + 2 + 1 = 11, so mirror images sum to the same code; a corner pixel weighs 1.
            const int weight = 4 * std::min(y, kMinitileSide - 1 - y) + std::min(x, kMinitileSide - 1 - x) + 1;
            code += weight * minitile[static_cast<std::size_t>(y * kMinitileSide + x)];
        }
    return code;
}

PackedTileset PackTileset(const Tileset& tileset, const PackOptions& options, PackMonitor& monitor)
{
    // Only Cancelled is caught, to show pack::kAborted before passing it on; an Error passes
    // through with the status left as it was.
    try {
        return packParts(tileset, options, monitor);
    } catch (const Cancelled&) {
        monitor.setStatus(pack::kAborted);
        throw;
    }
}

PackedTilesetFiles::PackedTilesetFiles(const std::array<std::string, 3>& paths) : mPaths(paths)
{
    // The first file that fails to open stops the constructor with its path in the message.
    for (std::size_t i = 0; i < mPaths.size(); ++i) {
        try {
            mFiles[i] = std::make_unique<SaveFile>(mPaths[i]);
        } catch (const SystemError& e) {
            throw cannotOpen(mPaths[i], e);
        }
    }
}

PackedTilesetFiles::~PackedTilesetFiles() = default;

void PackedTilesetFiles::write(const PackedTileset& packed)
{
    // The parts in the order of mPaths: mapping, minitiles, groups.
    const std::vector<std::uint8_t>* parts[3] = {&packed.miniMapping, &packed.minitiles, &packed.groups};
    // Declared outside the loops so that the handler names the path of the file that failed.
    std::size_t i = 0;
    try {
        // Every part is written before any file is committed, so a failed write replaces none of
        // them.
        for (i = 0; i < mFiles.size(); ++i)
            mFiles[i]->file().write(*parts[i]);
        for (i = 0; i < mFiles.size(); ++i)
            mFiles[i]->commit();
    } catch (const SystemError& e) {
        throw cannotOpen(mPaths[i], e);
    }
}

void savePackedTileset(const PackedTileset& packed, const std::array<std::string, 3>& paths)
{
    PackedTilesetFiles(paths).write(packed);
}

} // namespace quarvane
