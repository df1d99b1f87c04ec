// AIEd.ini: every name and source form the AI listings and generated
// sources use. Each text exists in a Human and an Orc form.
#pragma once

#include "ai/AiEntry.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvane::ai {

constexpr std::string_view kAiIniFileName = "AIEd.ini";
constexpr std::string_view kMissingName = "-- missing in AIEd.ini --";

enum class Style { Human, Orc };

struct StyledText {
    std::string human, orc;
    const std::string& get(Style s) const { return s == Style::Orc ? orc : human; }
};

struct VarRecord {
    int variable = 0;
    std::optional<int> value;   // a record for exactly this value, or for any
    StyledText templ, comment;
};

struct ItemRecord {
    int item = 0;
    StyledText form, description;
};

struct WaitRecord {
    int type = 0;
    StyledText templ, comment;
};

struct RateName {
    std::string name, description;   // name empty: the generic "rate n =" form
};

struct AiDefinitions {
    // The AIs' names in the first and in the second naming style.
    std::array<std::array<std::string, 2>, kAiSlots> names;
    std::vector<VarRecord> vars;
    VarRecord defaultVar;
    std::vector<ItemRecord> items;
    std::vector<WaitRecord> waits;
    WaitRecord defaultWait;
    std::array<RateName, kRateCount> rates;

    // The record for exactly (variable, value), else the one for the variable
    // with any value, else null (the caller then uses defaultVar).
    const VarRecord* findVar(int variable, int value) const;
    const ItemRecord* findItem(int item) const;
    const WaitRecord* findWait(int type) const;
};

// The definitions and the first error met while reading them: reading
// stops there, and what was read so far stays usable.
struct LoadedDefinitions {
    AiDefinitions defs;
    std::string error;   // empty when the file read cleanly
};

// Parses the text of an AIEd.ini. Never throws for the file's content.
LoadedDefinitions parseAiDefinitions(std::string_view text);

// Loads an AIEd.ini. A file that cannot be read throws SystemError.
LoadedDefinitions loadAiDefinitions(const std::string& path);

// The source text of an item form: its kind digit (0 build, 1 upgrd,
// 2 learn) made a word, followed by the rest.
std::string itemSourceText(std::string_view form);

} // namespace quarvane::ai
