// Any bytes as the unit scripts' entry, read with the shipped Ed278.ini: the
// checks, every unit's events and program block, the listing of every
// handler and a wait change end in a value or an Error.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "unitscript/UnitScript.h"

using namespace quarvane;
using namespace quarvane::unitscript;

QUARVANE_FUZZ_TARGET(unitscript)
{
    static const UnitScriptConfig config = loadConfig(std::string(QUARVANE_FUZZ_DATA) + "/" + kConfigFileName);
    std::optional<UnitScript> script;
    try {
        script.emplace(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), config);
    } catch (const Error&) {
        return;
    }
    std::optional<std::uint16_t> wait;
    for (const UnitItem& unit : script->units(UnitOrder::ByName)) {
        script->group(unit.slot, UnitOrder::ByNumber);
        script->blockLength(unit.slot);
        for (const EventItem& event : script->events(unit.slot)) {
            const HandlerListing listing = script->listHandler(event.handlerOffset, {true, true});
            for (const CommandLine& line : listing.lines)
                if (line.isWait() && !wait)
                    wait = line.offset;
            script->commandOffsets(event.handlerOffset);
        }
    }
    for (const int handler : config.globalHandlers)
        script->listHandler(static_cast<std::uint16_t>(script->globalStart() + handler), {false, false});
    if (wait) {
        script->setWaitTicks(*wait, 200);
        for (int type = 1; type <= kWaitTypeCount; ++type) {
            try {
                script->setWaitType(*wait, type);
            } catch (const Error&) {
            }
        }
    }
}
