// Moving a unit from the program it shares to another group's program or to
// a copy of its own, rearranging ("recompiling") the entry where programs
// have to be added or dropped.
#pragma once

#include "base/Status.h"
#include "unitscript/UnitScript.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarvane::unitscript {

struct MoveRequest {
    int unit = 0;                    // the unit to move
    std::optional<int> destination;  // any unit of the destination group; none: a program of its own
    bool keepSize = false;           // keep the entry's size when the result fits (for direct save)
};

struct MoveResult {
    std::uint16_t programOffset = 0;  // the unit's program offset afterwards
    bool recompiled = false;          // the entry was rearranged
    int newSize = 0;
};

// Answers a yes/no question; false declines.
using Confirm = std::function<bool(const std::string& question)>;

// The size the entry would have after moving request.unit: the unit table
// and header, every program block once (the unit's own left out when it is
// alone in its group and has a destination), the unit's block once more
// without a destination, and the global area. Not yet limited or kept.
int movedSize(const UnitScript& script, const MoveRequest& request);

// Moves request.unit. Into an existing group while other units keep its old
// program, only its table word changes. Otherwise the entry is rebuilt: the
// programs in the order of their old offsets from offset 284, a unit's own
// copy directly before the global area, the six kept bytes and the global
// area as they were, and every event word and jump rebased, so each still
// reaches the same handler.
//
// Throws Error with kAlreadyOwnGroup, kGroupsIdentical, kGroupsIncompatible,
// the too-large message, or when a jump leads outside its program and the
// global area (such a stream cannot be moved). With keepSize and a result
// larger than the entry, confirm is asked kKeepSizeQuestion; a "no" throws
// Cancelled. On any throw the entry is as it was. status shows
// kDeterminingLength and kRecompiling with the busy state.
MoveResult moveUnitToGroup(UnitScript& script, const MoveRequest& request, const Confirm& confirm,
    StatusSink& status = silentStatus());

constexpr std::string_view kAlreadyOwnGroup = "This unit already has its own group";
constexpr std::string_view kGroupsIdentical = "Source and destination groups are identical";
constexpr std::string_view kGroupsIncompatible =
    "Source and destination groups are incompatible (different number of events)";
constexpr std::string_view kKeepSizeQuestion =
    "The size cannot be kept the same (new size will be %d bytes). Continue anyway ?";
constexpr std::string_view kResultTooLarge = "Resulting file would be too large (%d bytes).";
constexpr std::string_view kGameSizeLimit = "Warcraft II allows a maximum of 65535 bytes.";
constexpr std::string_view kDeterminingLength = "Determining new length";
constexpr std::string_view kRecompiling = "Recompiling";

} // namespace quarvane::unitscript
