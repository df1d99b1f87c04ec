/*
 * Implements the command table and the small predicate builders that commands use for serves and
 * opens. Commands are kept in registration order in a deque, so the pointers that find and opener
 * return stay valid while more commands are added. add rejects a missing or duplicate id and any
 * command with both or neither handler. commandEnabled decides what the main window enables, and
 * opener picks from the enabled commands the one a double-click runs.
 */
#include "ui/common/Commands.h"

#include <algorithm>
#include <stdexcept>

namespace quarvane::ui {

bool commandEnabled(const Command& c, const CommandState& state)
{
    // A command without runEntry ignores the selection entirely; only its available condition
    // counts.
    if (!c.runEntry)
        return !c.available || c.available();
    if (!state.selected)
        return false;
    // In all-viewers mode any selected entry enables every entry command, skipping both serves and
    // available.
    if (state.allViewers)
        return true;
    // An empty serves or available counts as passing, so a command with neither is enabled for
    // every selected entry.
    return (!c.serves || c.serves(state)) && (!c.available || c.available());
}

EntryTest kinds(std::vector<EntryType> list)
{
    return [list = std::move(list)](const CommandState& state) {
        return std::find(list.begin(), list.end(), state.kind) != list.end();
    };
}

EntryTest allKindsBut(std::vector<EntryType> list)
{
    return [list = std::move(list)](const CommandState& state) {
        return std::find(list.begin(), list.end(), state.kind) == list.end();
    };
}

EntryTest entryNumber(int number)
{
    return [number](const CommandState& state) { return state.number == number; };
}

EntryTest anyEntry()
{
    return [](const CommandState&) { return true; };
}

EntryTest both(EntryTest a, EntryTest b)
{
    return [a = std::move(a), b = std::move(b)](const CommandState& state) { return a(state) && b(state); };
}

void CommandTable::add(Command command)
{
    if (command.id.empty() || find(command.id))
        throw std::logic_error("a command registered twice or without an id: " + command.id);
    // Compares whether each handler is present: both set or both empty throws.
    if (static_cast<bool>(command.run) == static_cast<bool>(command.runEntry))
        throw std::logic_error("a command needs exactly one of run and runEntry: " + command.id);
    mCommands.push_back(std::move(command));
}

const Command* CommandTable::find(const std::string& id) const
{
    for (const Command& c : mCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

void CommandTable::run(const std::string& id, QWidget* parent) const
{
    // An unknown id, or an entry command that has only runEntry, does nothing.
    if (const Command* c = find(id); c && c->run)
        c->run(parent);
}

const Command* CommandTable::opener(const CommandState& state) const
{
    const Command* best = nullptr;
    for (const Command& c : mCommands) {
        if (!c.runEntry || !c.opens || !c.opens(state) || !commandEnabled(c, state))
            continue;
        // A strictly higher rank is needed to replace the current best, so ties keep the first
        // registered: with ranks 2, 5, 5 the first command of rank 5 wins.
        if (!best || c.rank > best->rank)
            best = &c;
    }
    return best;
}

void CommandTable::add(EntryType kind, ExtractConversion conversion)
{
    // There is no duplicate check, so a conversion registered twice is offered twice.
    mConversions[kind].push_back(std::move(conversion));
}

std::vector<const ExtractConversion*> CommandTable::conversions(EntryType kind) const
{
    std::vector<const ExtractConversion*> found;
    if (const auto it = mConversions.find(kind); it != mConversions.end())
        for (const ExtractConversion& c : it->second)
            found.push_back(&c);
    return found;
}

} // namespace quarvane::ui
