// The state behind the unit-script editor's two pages, so that the window
// only shows it and forwards the user's actions: the listing of one handler
// with its selected wait line and tick sums ("Speed Editor"), and the source
// and destination groups of a move ("Grouping").
#pragma once

#include "unitscript/Move.h"
#include "unitscript/UnitScript.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarvane::unitscript {

// The listing of one handler and the wait editor over its selected line.
// Only wait lines can be selected; the edits change the UnitScript passed
// in, which must be the one listed.
class HandlerView {
public:
    // Lists the handler at offset; no line selected.
    void show(const UnitScript& script, std::uint16_t handlerOffset, ListingOptions options);
    // Lists the same handler again with other options and selects the line
    // that had the same index.
    void setOptions(const UnitScript& script, ListingOptions options);

    const std::vector<CommandLine>& lines() const { return mListing.lines; }
    std::uint16_t handlerOffset() const { return mHandler; }
    ListingOptions options() const { return mOptions; }
    // The handler lies in the global area (kGlobalHandlerLabel is shown).
    bool isGlobal() const { return mGlobal; }
    const TickSums& sums() const { return mListing.sums; }
    std::string summary() const { return tickSummary(mListing.sums); }

    // The selected line, or -1. A selected line is always a wait line.
    int selected() const { return mSelected; }
    bool hasSelection() const { return mSelected >= 0; }
    // Selects a wait line; any other index removes the selection. Returns
    // whether a line is selected.
    bool select(int index);
    void clearSelection();
    // The nearest wait line before or after the selected one (from the top
    // or bottom when none is selected), the first from the top, the first
    // from the bottom; the selection stays when there is none.
    void selectPreviousWait();
    void selectNextWait();
    void selectFirstWait();
    void selectLastWait();

    // The selected wait: its ticks, its type 1–4, and the wait editor's label
    // ("&Ticks: 12" after a selection, "Wait 12" after a tick change).
    int ticks() const;
    int type() const;
    const std::string& waitLabel() const { return mWaitLabel; }

    // The edits of the selected wait. Each disassembles its line again and
    // updates the sums; without a selection they throw Error.
    void setTicks(UnitScript& script, int ticks);
    // +1 or −1 ("+" and "-"), staying within 0–255.
    void stepTicks(UnitScript& script, int delta);
    void setType(UnitScript& script, int type);

private:
    const CommandLine& selectedLine() const;
    // Selects the first wait line from index from on in steps of step.
    void selectWait(int from, int step);
    void relistSelected(const UnitScript& script);
    void recount();

    HandlerListing mListing;
    std::uint16_t mHandler = 0;
    ListingOptions mOptions;
    bool mGlobal = false;
    int mSelected = -1;
    std::string mWaitLabel;
};

// The "Grouping" page's two lists, by unit slot. Offsets are always read
// from the entry, so they are right after a rearrangement too.
class Grouping {
public:
    // The group of unit (the units sharing its program), in the given order,
    // becomes the source or the destination list.
    void setSource(const UnitScript& script, int unit, UnitOrder order);
    void setDestination(const UnitScript& script, int unit, UnitOrder order);
    // An empty destination: the moved unit gets a program of its own.
    void clearDestination() { mDestination.clear(); }

    const std::vector<int>& source() const { return mSource; }
    const std::vector<int>& destination() const { return mDestination; }
    // The lists as the page shows them: names and current program offsets.
    std::vector<UnitItem> sourceItems(const UnitScript& script) const;
    std::vector<UnitItem> destinationItems(const UnitScript& script) const;

    // Moves the source list's unit at index into the destination group (see
    // moveUnitToGroup); on success it leaves the source list for the end of
    // the destination list.
    MoveResult move(UnitScript& script, int sourceIndex, bool keepSize, const Confirm& confirm,
        StatusSink& status = silentStatus());

private:
    std::vector<int> mSource;
    std::vector<int> mDestination;
};

constexpr std::string_view kTicksLabel = "&Ticks: ";
constexpr std::string_view kWaitLabel = "Wait ";

} // namespace quarvane::unitscript
