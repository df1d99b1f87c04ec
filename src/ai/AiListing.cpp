/*
 * Turns an AI's bytes and record into text lines for the three listings and into compiler source.
 * decodeProgram splits a program into instructions. A Lister is built on each call over the AI's
 * data and record, and formats instructions, item build forms and rates through definition lookups
 * in the chosen style. Each listing line carries the offset of the bytes it shows, so an editor
 * can map it back; the leading sharing line has none. The build variable is shown relative to the
 * items earlier build lines already listed, tracked by shown.
 */
#include "ai/AiListing.h"

#include "base/ByteReader.h"
#include "base/Error.h"
#include "base/IntFormat.h"
#include "base/Text.h"

namespace quarvane::ai {

namespace {

// The comment column: left texts shorter than this are padded before "; ".
constexpr std::size_t kTextColumn = 30;
constexpr std::size_t kHexColumn = 16;
// Seven spaces, the width of "$XXXX: ", so extra build lines line up under the instruction text.
constexpr std::string_view kExtraLineIndent = "       ";   // in place of "$XXXX: "
constexpr std::string_view kBuildAllItems = "build all_items";
constexpr std::string_view kUselessBuild = "; -- useless command commented out: ";
constexpr std::string_view kLoopLabel = "Loop:";
constexpr std::string_view kNoJump = "The program ends without a jump.";

std::string column(std::string left, std::string_view comment)
{
    // A left text that is already 30 characters or longer is not cut; the "; " follows it
    // directly.
    if (left.size() < kTextColumn)
        left.resize(kTextColumn, ' ');
    return left + "; " + std::string(comment);
}

// Removes the leading "#" characters of a template and counts them.
std::size_t takeHashes(std::string& templ)
{
    std::size_t n = 0;
    while (n < templ.size() && templ[n] == '#')
        ++n;
    templ.erase(0, n);
    return n;
}

// raw views the decoded data, so an Instruction is only usable while that data lives.
struct Instruction {
    std::uint16_t offset = 0;
    std::uint8_t op = 0;
    std::span<const std::uint8_t> raw;   // opcode and operands
};

// The instructions from start to the jump. error is set when an invalid
// opcode comes or the data ends first; the instructions before it stay.
std::vector<Instruction> decodeProgram(std::span<const std::uint8_t> data, std::size_t start, std::string& error)
{
    std::vector<Instruction> result;
    std::size_t pos = start;
    while (true) {
        if (pos >= data.size()) {
            error = kNoJump;
            return result;
        }
        const std::uint8_t op = data[pos];
        const auto length = operandLength(op);
        if (!length) {
            // The instructions before the bad opcode stay in result, so a listing can still show
            // them.
            error = invalidOpcodeMessage(op, pos);
            return result;
        }
        // This is the same bound check as walkProgram's: an instruction cut off by the end of data
        // counts as a missing jump.
        if (*length > data.size() - pos - 1) {
            error = kNoJump;
            return result;
        }
        result.push_back({static_cast<std::uint16_t>(pos), op, data.subspan(pos, 1 + *length)});
        pos += 1 + *length;
        if (op == kOpJump)
            return result;
    }
}

std::string hexColumn(std::span<const std::uint8_t> raw)
{
    std::string text;
    for (std::uint8_t b : raw)
        text += formatIntegers("%.2X ", {b});
    // Each byte takes 3 characters; the longest instruction, a 5-byte sleep, takes 15, so padding
    // to 16 keeps the text column aligned.
    text.resize(kHexColumn, ' ');
    return text;
}

class Lister {
public:
    // records.at throws std::out_of_range for an ai outside 0..83; ai 83 reads the compiled block
    // through dataOf.
    Lister(const AiView& view, int ai, const AiDefinitions& defs, Style style)
        : mDefs(defs), mStyle(style), mData(view.dataOf(ai)), mRecord(view.records.at(static_cast<std::size_t>(ai)))
    {
        if (!mRecord.valid || mData.empty())
            throw Error(formatIntegers("AI %d is not valid.", {ai}));
        mItemCount = mRecord.itemsLength;
        // The item count leaves out the 0xFF terminator when the list has one.
        if (mItemCount > 0 && mData[mRecord.items + mItemCount - 1u] == kItemEnd)
            --mItemCount;
    }

    const AiRecord& record() const { return mRecord; }
    std::span<const std::uint8_t> data() const { return mData; }
    int itemCount() const { return mItemCount; }
    // k is 1-based: item 1 is the byte at the items offset.
    std::uint8_t item(int k) const { return mData[mRecord.items + static_cast<std::size_t>(k) - 1]; }

    // The build form of item k; nothing when k lies beyond the list and
    // asMax is off.
    std::optional<std::string> itemForm(int k, bool asMax) const
    {
        std::string left, comment;
        if (k == 0) {
            left = asMax ? "maxitem      = 0" : "build nothing";
            comment = "build nothing";
            return column(left, comment);
        }
        if (k <= mItemCount) {
            if (const ItemRecord* r = mDefs.findItem(item(k))) {
                left = itemSourceText(r->form.get(mStyle));
                comment = r->description.get(mStyle);
            } else {
                left = formatIntegers("build item %d", {k});
                comment = "???";
            }
        } else {
            // Items past the list only exist in the maxitem form, marked "N/A".
            if (!asMax)
                return std::nullopt;
            left = formatIntegers("build item %d", {k});
            comment = "N/A";
        }
        if (asMax) {
            // asMax replaces the left text but keeps the item's comment in parentheses; k = 3
            // gives "maxitem      = 3" and "build all items up to #3 (…)".
            left = formatIntegers("maxitem      = %d", {k});
            comment = formatIntegers("build all items up to #%d ", {k}) + "(" + comment + ")";
        }
        return column(left, comment);
    }

    std::string instructionText(const Instruction& in) const
    {
        const auto operand = in.raw.subspan(1);
        switch (in.op) {
        case kOpSetVar: {
            // The first operand byte is the variable, the second its value; a pair with no record
            // falls back to defaultVar.
            const int n = operand[0], v = operand[1];
            const VarRecord* r = mDefs.findVar(n, v);
            if (!r)
                r = &mDefs.defaultVar;
            std::string templ = r->templ.get(mStyle);
            const std::size_t hashes = takeHashes(templ);
            // One hash gives the template the value only; two or more give the variable number and
            // then the value; no hash leaves it unformatted.
            if (hashes == 1)
                templ = formatIntegers(templ, {v});
            else if (hashes >= 2)
                templ = formatIntegers(templ, {n, v});
            return column(templ, r->comment.get(mStyle));
        }
        case kOpJump:
            return formatIntegers("goto $%.4X", {loadU16le(operand.data())});
        case kOpSleep:
            // The count is shown as signed, so counts above 0x7FFFFFFF appear negative.
            return formatIntegers("sleep %d", {static_cast<std::int32_t>(loadU32le(operand.data()))});
        default: {
            const int t = operand[0];
            const WaitRecord* r = mDefs.findWait(t);
            if (!r)
                r = &mDefs.defaultWait;
            std::string templ = r->templ.get(mStyle);
            // A wait template with any leading hash gets the type number.
            if (takeHashes(templ) > 0)
                templ = formatIntegers(templ, {t});
            return column(templ, r->comment.get(mStyle));
        }
        }
    }

    std::string rateText(int r) const
    {
        const RateName& name = mDefs.rates[static_cast<std::size_t>(r)];
        // Without a name, one-digit numbers get an extra space so the "=" lines up with two-digit
        // ones.
        std::string left = !name.name.empty() ? name.name
            : formatIntegers(r <= 9 ? "rate %d  =" : "rate %d =", {r});
        const std::uint16_t value = rateValue(r);
        left += value == kRateDisabled ? std::string(" disabled") : formatIntegers(" %d", {value});
        return column(left, name.description);
    }

    // Rates are 16-bit words, so rate r sits 2 * r bytes after the table start.
    std::uint16_t rateOffset(int r) const { return static_cast<std::uint16_t>(mRecord.rates + 2 * r); }
    std::uint16_t rateValue(int r) const { return loadU16le(&mData[rateOffset(r)]); }

private:
    const AiDefinitions& mDefs;
    Style mStyle;
    std::span<const std::uint8_t> mData;
    AiRecord mRecord;
    int mItemCount = 0;
};

bool isBuild(const Instruction& in)
{
    // raw[1] is the variable number; raw[2], its value, is the item count to build up to.
    return in.op == kOpSetVar && in.raw[1] == kBuildVariable;
}

// subject: "This Program is", "These Items are" …
std::string firstLine(int sharing, std::string_view subject)
{
    // Both 0 and 1 sharers read as used only by the selected AI.
    if (sharing <= 1)
        return ";----  " + std::string(subject) + " only used by the selected AI";
    return ";----  " + std::string(subject) + formatIntegers(" used by %d different AIs", {sharing});
}

} // namespace

std::string invalidOpcodeMessage(int opcode, std::size_t offset)
{
    return formatIntegers("Invalid opcode ($%.2X) at offset $%.4X.", {opcode, static_cast<std::int64_t>(offset)});
}

AiListing listAiProgram(const AiView& view, int ai, const AiDefinitions& defs, const ListingOptions& options)
{
    const Lister lister(view, ai, defs, options.style);
    AiListing listing;
    listing.lines.push_back({firstLine(countSharing(view.records, ai, AiPart::Program), "This Program is"), std::nullopt});
    // A decoding error goes into listing.error instead of throwing, and the instructions decoded
    // before it are still listed.
    const auto program = decodeProgram(lister.data(), lister.record().program, listing.error);
    int shown = 0;
    for (const Instruction& in : program) {
        const std::string prefix = formatIntegers("$%.4X: ", {in.offset}) + (options.opcodes ? hexColumn(in.raw) : "");
        auto add = [&](const std::string& text) { listing.lines.push_back({prefix + text, in.offset}); };
        if (!isBuild(in)) {
            add(lister.instructionText(in));
            continue;
        }
        const int n = in.raw[2];
        // Without expansion, each build line becomes one maxitem line, whatever came before.
        if (!options.expand) {
            add(*lister.itemForm(n, true));
        } else if (shown < n) {
            // If shown + 1 lies past the list, "build all_items" stands in.
            add(lister.itemForm(shown + 1, false).value_or(std::string(kBuildAllItems)));
            const std::string indent = std::string(kExtraLineIndent) + (options.opcodes ? std::string(kHexColumn, ' ') : "");
            for (int k = shown + 2; k <= n; ++k) {
                const auto form = lister.itemForm(k, false);
                // Expansion stops at the list's end even when n reaches beyond it.
                if (!form)
                    break;
                listing.lines.push_back({indent + *form, in.offset});
            }
            shown = n;
        } else {
            // A build that adds nothing new shows "build nothing" for 0, and the maxitem form
            // otherwise.
            add(*lister.itemForm(n, n != 0));
        }
    }
    return listing;
}

AiListing listAiItems(const AiView& view, int ai, const AiDefinitions& defs, const ListingOptions& options)
{
    const Lister lister(view, ai, defs, options.style);
    AiListing listing;
    listing.lines.push_back({firstLine(countSharing(view.records, ai, AiPart::Items), "These Items are"), std::nullopt});
    for (int k = 1; k <= lister.itemCount(); ++k) {
        const auto offset = static_cast<std::uint16_t>(lister.record().items + k - 1);
        const std::uint8_t item = lister.item(k);
        std::string text = formatIntegers("$%.4X: ", {offset});
        if (options.opcodes)
            text += formatIntegers("%.2X  ", {item});
        // The spacing keeps the "=" aligned for item numbers of one, two and three digits.
        const char* form = k < 10 ? "item %d   = $%.2X  ; " : k < 100 ? "item %d  = $%.2X  ; " : "item %d = $%.2X  ; ";
        text += formatIntegers(form, {k, item});
        const ItemRecord* r = defs.findItem(item);
        text += r ? r->description.get(options.style) : std::string("!UNKNOWN");
        listing.lines.push_back({text, offset});
    }
    return listing;
}

AiListing listAiRates(const AiView& view, int ai, const AiDefinitions& defs, const ListingOptions& options)
{
    const Lister lister(view, ai, defs, options.style);
    AiListing listing;
    listing.lines.push_back({firstLine(countSharing(view.records, ai, AiPart::Rates), "These Rates are"), std::nullopt});
    for (int r = 0; r < kRateCount; ++r) {
        std::string text = formatIntegers("$%.4X: ", {lister.rateOffset(r)});
        if (options.opcodes)
            text += formatIntegers("%.4X  ", {lister.rateValue(r)});
        listing.lines.push_back({text + lister.rateText(r), lister.rateOffset(r)});
    }
    return listing;
}

std::vector<std::string> createAiSource(const AiView& view, int ai, const AiDefinitions& defs, Style style)
{
    const Lister lister(view, ai, defs, style);
    std::string error;
    const auto program = decodeProgram(lister.data(), lister.record().program, error);
    // Unlike the listings, the source needs the whole program, so a decoding error throws.
    if (!error.empty())
        throw Error(error);
    std::vector<std::string> lines = {"#include aidefs.inc", "", "Program:"};
    // With no error, the last instruction is the jump, and its operand is the loop target.
    const std::uint16_t target = loadU16le(&program.back().raw[1]);
    std::optional<std::size_t> labelBefore;
    int shown = 0;
    for (const Instruction& in : program) {
        // Only the line index is recorded; the label is inserted after the loop so later pushes
        // keep that index valid.
        if (in.offset == target)
            labelBefore = lines.size();
        // The jump's target becomes the Loop label, so the source does not depend on offsets.
        if (in.op == kOpJump) {
            lines.push_back("\tgoto Loop");
        } else if (!isBuild(in)) {
            lines.push_back("\t" + lister.instructionText(in));
        } else {
            const int n = in.raw[2];
            if (shown < n) {
                lines.push_back("\t" + lister.itemForm(shown + 1, false).value_or(std::string(kBuildAllItems)));
                for (int k = shown + 2; k <= n; ++k) {
                    const auto form = lister.itemForm(k, false);
                    if (!form)
                        break;
                    lines.push_back("\t" + *form);
                }
                shown = n;
            } else if (n != 0) {
                lines.push_back("\t" + std::string(kUselessBuild) + *lister.itemForm(n, true));
            } else {
                // A build of 0 is kept as "build nothing", since it is not a build up to an item.
                lines.push_back("\t" + *lister.itemForm(0, false));
            }
        }
    }
    if (labelBefore)
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*labelBefore), std::string(kLoopLabel));
    lines.push_back("");
    lines.push_back("Rates:");
    for (int r = 0; r < kRateCount; ++r)
        lines.push_back("\t" + lister.rateText(r));
    return lines;
}

std::vector<std::string> newAiSource()
{
    // A fixed skeleton: standard settings, a place for the program, a Loop that has to sleep
    // before its goto, and an empty Rates section.
    return {
        "#include aidefs.inc",
        "",
        "Program:",
        "\t; -------- AI-program standard-header: --------",
        "\tbuild nothing             ; build nothing",
        "\treset_land                ; reset land attack trigger",
        "\treset_water               ; reset naval attack trigger",
        "\treset_air                 ; reset air attack trigger",
        "\tstrat_on                  ; ? strategy on ?",
        "\taggr_low                  ; ? low aggressiveness ?",
        "\tsize_land    = 0          ; set size of land attack party",
        "\tptys_land    = 1          ; set number of land attack parties",
        "\tsize_water   = 0          ; set size of naval attack party",
        "\tptys_water   = 1          ; set number of naval attack parties",
        "\tsize_air     = 0          ; set size of air attack party",
        "\tptys_air     = 1          ; set number of air attack parties",
        "\tpeasants     = 0          ; set # Peasants",
        "\tfootmen      = 0          ; set # Footmen",
        "\tarchers      = 0          ; set # Archers",
        "\tknights      = 0          ; set # Knights",
        "\tballistas    = 0          ; set # Ballistas",
        "\tdestroyers   = 0          ; set # Destroyers",
        "\tbattleships  = 0          ; set # Battleships",
        "\ttransports   = 0          ; set # Transports",
        "\tsubmarines   = 0          ; set # Submarines",
        "\tmages        = 0          ; set # Mages",
        "\tdemosquads   = 0          ; set # Dwarven Demo Squads ???",
        "\tflyers       = 0          ; set # Flying Machines",
        "\tgryphons     = 0          ; set # Gryphon Riders",
        "\t; -------- write program here --------",
        "\tpeasants     =            ; set # Peasants",
        "",
        "",
        "",
        "",
        "Loop:",
        "\t; -------- MUST do something here, at least: sleep",
        "\tsleep 1",
        "\tgoto Loop",
        "",
        "",
        "Rates:",
        "\t; -------- write build-rate commands here (default is: 100) --------",
        "",
    };
}

} // namespace quarvane::ai
