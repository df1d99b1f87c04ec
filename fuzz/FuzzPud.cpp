// Any bytes as a PUD map: the chunk list, the map with its unit data
// completed from the bytes themselves, the minimap layout and the tiles a
// map lookup reaches all end in a value or an Error.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "maps/Pud.h"
#include "maps/PudView.h"

using namespace quarvane;

QUARVANE_FUZZ_TARGET(pud)
{
    try {
        for (const PudChunk& chunk : listChunks(bytes))
            fuzz::require(findChunk(bytes, chunk.id).has_value(), "a listed chunk is found again");
    } catch (const Error&) {
    }
    PudMap map;
    try {
        map = loadPud(bytes);
    } catch (const Error&) {
        return;
    }
    fuzz::require(map.tiles.size() == static_cast<std::size_t>(map.width) * map.height,
        "the map holds width x height tiles");
    fuzz::require(map.width > 0 && map.height > 0, "a loaded map has tiles");
    completeUnitData(map, bytes);
    for (const PudUnit& unit : map.units) {
        (void)unitTypeName(unit.type);
        (void)unitDescription(unit);
        (void)map.sizeOf(unit.type);
    }
    (void)map.tile(map.width - 1, map.height - 1);
    (void)pudEraName(map.era);
    const MinimapLayout layout = minimapLayout(map);
    (void)layout;
    for (int y = 0; y < map.height; y += 7)
        for (int x = 0; x < map.width; x += 7) {
            const Point mini = mapToMinimap(map, x, y);
            (void)minimapToMap(map, mini.x, mini.y);
        }
}
