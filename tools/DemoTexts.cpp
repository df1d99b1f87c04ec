/*
 * Turns fourteen demo strings, written in the text editor's display form, into the game's byte
 * form, packs them into one text table and puts that table into the demo archive. textEntry builds
 * the content and addTextEntries stores it.
 */
#include "DemoTexts.h"

#include "texts/TextTable.h"

#include <array>
#include <string_view>

namespace quarvane::demo {

namespace {

// The archive slot that addTextEntries fills with the text table.
constexpr int kTextEntry = 480;

// Written in the editor's display form: control words in angle brackets,
// the game's code-page letters as the characters the editor shows.
constexpr std::array<std::string_view, 14> kTexts = {
    "Welcome to Quarvane.",
    "This archive was made while the program was built.<LF>Every entry in it is Quarvane's own work.",
    "<C1>Quarvane Demo Menu<C0>",
    "<C3>New Campaign<C0><LF><C3>Load Game<C0><LF><C4>Multi Player (not here)<C0><LF><C3>Quit<C0>",
    "Press <F1> for help, <F10> for the menu, <ESC> to go back.",
    "<C2>Warning:<C0> your changes are not saved yet!",
    "Save in: <FOLDER> saves  <DRIVE> C:  <NETDRIVE> network  <CDROM> disc",
    "Gr\u00FC\u00DFe aus K\u00F6ln! Caf\u00E9 cr\u00E8me, na\u00EFve, se\u00F1or, \u00C5ngstr\u00F6m",
    "\u00BFQu\u00E9 tal? Prices: 5\u00A2, 3\u00A3, 100\u00A5, 2\u0192",
    "Gold <ABRK> 100 and lumber > 50<LF><C5>Black<C0>, <C4>gray<C0> and <C3>white<C0> text",
    "A line in two parts:<CR><LF>the game's own line break.",
    "Byte 200 has no name and shows as its number: <200>",
    "Double-click an entry to open it.",
    "Have fun exploring!",
};

} // namespace

Bytes textEntry()
{
    std::vector<texts::Bytes> strings;
    // Strings are converted in array order, so a string's index in the table is its position in
    // kTexts.
    for (const std::string_view text : kTexts)
        strings.push_back(texts::fromDisplay({std::string(text)}));
    return texts::TextTable::fromStrings(std::move(strings)).bytes();
}

void addTextEntries(DemoSlots& slots)
{
    // The table goes in through stored(), while the tileset parts go in through compressed().
    slots.put(kTextEntry, stored(textEntry()));
}

} // namespace quarvane::demo
