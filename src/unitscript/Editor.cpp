/*
 * Holds the state of the unit-script editor's two pages. HandlerView keeps one handler's listing,
 * the index of a selected line that is always a wait, and the wait editor's label. Its edits write
 * through the UnitScript first, then disassemble only the selected line again and recompute all
 * the tick sums. Grouping keeps the source and destination lists as unit slots and builds names
 * and offsets from the script each time they are shown. Its move delegates to moveUnitToGroup and
 * changes the lists only after that call succeeds.
 */
#include "unitscript/Editor.h"

#include "base/Error.h"

#include <algorithm>

namespace quarvane::unitscript {

namespace {

std::vector<UnitItem> itemsOf(const UnitScript& script, const std::vector<int>& slots)
{
    std::vector<UnitItem> items;
    // Names and offsets come from the script at call time, so a rearrangement done since is
    // already reflected.
    for (const int slot : slots)
        items.push_back({slot, script.config().sectionName[static_cast<std::size_t>(slot)], script.programOffset(slot)});
    return items;
}

std::vector<int> slotsOf(const std::vector<UnitItem>& items)
{
    std::vector<int> slots;
    for (const UnitItem& item : items)
        slots.push_back(item.slot);
    return slots;
}

} // namespace

// --- HandlerView ----------------------------------------------------------

void HandlerView::show(const UnitScript& script, std::uint16_t handlerOffset, ListingOptions options)
{
    mListing = script.listHandler(handlerOffset, options);
    mHandler = handlerOffset;
    mOptions = options;
    mGlobal = script.isGlobal(handlerOffset);
    // The old selection index refers to the previous listing, so it is dropped.
    clearSelection();
}

void HandlerView::setOptions(const UnitScript& script, ListingOptions options)
{
    const int previous = mSelected;
    show(script, mHandler, options);
    // If the new listing is shorter or has no wait at that index, select clears the selection.
    select(previous);
}

bool HandlerView::select(int index)
{
    if (index < 0 || index >= static_cast<int>(lines().size()) || !lines()[static_cast<std::size_t>(index)].isWait()) {
        clearSelection();
        return false;
    }
    mSelected = index;
    // ticks() reads the selected line, so mSelected has to be set before the label is built.
    mWaitLabel = std::string(kTicksLabel) + std::to_string(ticks());
    return true;
}

void HandlerView::clearSelection()
{
    mSelected = -1;
    mWaitLabel.clear();
}

void HandlerView::selectWait(int from, int step)
{
    // The walk stops at either end of the listing; if no wait is found the current selection is
    // left as it is.
    for (int i = from; i >= 0 && i < static_cast<int>(lines().size()); i += step)
        if (lines()[static_cast<std::size_t>(i)].isWait()) {
            select(i);
            return;
        }
}

void HandlerView::selectPreviousWait()
{
    selectWait((hasSelection() ? mSelected : static_cast<int>(lines().size())) - 1, -1);
}

void HandlerView::selectNextWait()
{
    selectWait(mSelected + 1, 1);
}

void HandlerView::selectFirstWait()
{
    selectWait(0, 1);
}

void HandlerView::selectLastWait()
{
    selectWait(static_cast<int>(lines().size()) - 1, -1);
}

const CommandLine& HandlerView::selectedLine() const
{
    if (!hasSelection())
        throw Error("No wait line is selected.");
    return lines()[static_cast<std::size_t>(mSelected)];
}

int HandlerView::ticks() const
{
    return selectedLine().ticks();
}

int HandlerView::type() const
{
    return selectedLine().waitType();
}

void HandlerView::relistSelected(const UnitScript& script)
{
    // No selection check here; the public edits call selectedLine() before this, which throws when
    // nothing is selected.
    CommandLine& line = mListing.lines[static_cast<std::size_t>(mSelected)];
    line = script.disassemble(line.offset, mOptions);
    recount();
}

void HandlerView::recount()
{
    // Sums are rebuilt from every wait line, indexed by type − 1: two type-2 waits of 5 and 7
    // ticks give byType[1] = 12.
    mListing.sums = {};
    for (const CommandLine& line : lines())
        if (line.isWait())
            mListing.sums.byType[static_cast<std::size_t>(line.waitType() - 1)] += line.ticks();
}

void HandlerView::setTicks(UnitScript& script, int ticks)
{
    script.setWaitTicks(selectedLine().offset, ticks);
    relistSelected(script);
    mWaitLabel = std::string(kWaitLabel) + std::to_string(ticks);
}

void HandlerView::stepTicks(UnitScript& script, int delta)
{
    // Example: at 255 a +1 clamps back to 255, equal to the current ticks, so nothing is written.
    const int wanted = std::clamp(ticks() + delta, 0, kMaxTicks);
    if (wanted != ticks())
        setTicks(script, wanted);
}

void HandlerView::setType(UnitScript& script, int type)
{
    script.setWaitType(selectedLine().offset, type);
    relistSelected(script);
    // After a type change the label goes back to the "&Ticks: " form.
    mWaitLabel = std::string(kTicksLabel) + std::to_string(ticks());
}

// --- Grouping -------------------------------------------------------------

void Grouping::setSource(const UnitScript& script, int unit, UnitOrder order)
{
    mSource = slotsOf(script.group(unit, order));
}

void Grouping::setDestination(const UnitScript& script, int unit, UnitOrder order)
{
    mDestination = slotsOf(script.group(unit, order));
}

std::vector<UnitItem> Grouping::sourceItems(const UnitScript& script) const
{
    return itemsOf(script, mSource);
}

std::vector<UnitItem> Grouping::destinationItems(const UnitScript& script) const
{
    return itemsOf(script, mDestination);
}

MoveResult Grouping::move(UnitScript& script, int sourceIndex, bool keepSize, const Confirm& confirm,
    StatusSink& status)
{
    // Bounds are checked before anything is changed, so a bad index leaves both the script and the
    // lists untouched.
    if (sourceIndex < 0 || sourceIndex >= static_cast<int>(mSource.size()))
        throw Error("No unit of the source group is selected.");
    const int unit = mSource[static_cast<std::size_t>(sourceIndex)];
    MoveRequest request{unit, std::nullopt, keepSize};
    // The destination group is named by its first slot; an empty list leaves no destination, which
    // asks for a program of the unit's own.
    if (!mDestination.empty())
        request.destination = mDestination.front();
    const MoveResult result = moveUnitToGroup(script, request, confirm, status);
    // This runs only after moveUnitToGroup returns, so a cancelled or failed move keeps both lists
    // as they were.
    mSource.erase(mSource.begin() + sourceIndex);
    mDestination.push_back(unit);
    return result;
}

} // namespace quarvane::unitscript
