/*
 * Implements the main window's entry action rules and the registry of handlers behind them.
 * actionAllowed decides whether each action fits the selected entry, and defaultAction picks the
 * action a double-click starts. ActionTable maps actions, tools and extract conversions to the
 * functions subsystems register, and holds at most one extract chooser and one PUD player dialog.
 * run and openPudPlayersDialog do nothing for something nobody registered, so callers need not
 * check has first.
 */
#include "ui/common/EntryActions.h"

#include <stdexcept>

namespace quarvane::ui {

namespace {

// actionAllowed and defaultAction share these kind groups, so the viewers a kind enables and the
// one it opens by default stay in step.
bool isSprite(EntryType kind)
{
    return kind == EntryType::Gfx || kind == EntryType::Gfu || kind == EntryType::Gfa || kind == EntryType::Gua;
}

bool isTilesetPart(EntryType kind)
{
    return kind == EntryType::Mmi || kind == EntryType::Mmt || kind == EntryType::Tmi;
}

} // namespace

bool actionAllowed(EntryAction action, const ActionContext& c)
{
    // With nothing selected every action is disabled, even Extract, Import and Delete.
    if (!c.selected)
        return false;
    const EntryType k = c.kind;
    const bool all = c.allViewers;
    // All-viewers mode enables each viewer for any kind. For PlayAnim it also drops the
    // requirement that a Smacker player is configured.
    switch (action) {
    case EntryAction::Extract:
    case EntryAction::Import:
    case EntryAction::Delete:
    case EntryAction::ShowDump:
    case EntryAction::ShowImage:
        return true;
    case EntryAction::ShowPalette: return all || k == EntryType::Pal;
    case EntryAction::PlayWav: return all || k == EntryType::Wav;
    case EntryAction::PlayMidi: return all || k == EntryType::Xmi;
    case EntryAction::ShowTexts: return all || k == EntryType::Str;
    case EntryAction::PlayAnim: return all || (k == EntryType::Smk && c.smackPlaySet);
    case EntryAction::ShowPud: return all || k == EntryType::Pud || k == EntryType::Vv4;
    case EntryAction::ShowGfx: return all || isSprite(k);
    case EntryAction::ShowTerrain: return all || isTilesetPart(k);
    }
    // Reached only for a value outside the enumeration.
    return false;
}

EntryAction defaultAction(EntryType kind)
{
    // Listed kinds are decided here first; others fall through to the group tests. Gfu, for
    // example, reaches isSprite and gives ShowGfx, while Unknown matches no group and gives
    // ShowDump.
    switch (kind) {
    case EntryType::Pud:
    case EntryType::Vv4: return EntryAction::ShowPud;
    case EntryType::Wav: return EntryAction::PlayWav;
    case EntryType::Bmp:
    case EntryType::Img:
    case EntryType::Crs: return EntryAction::ShowImage;
    case EntryType::Str: return EntryAction::ShowTexts;
    case EntryType::Pal: return EntryAction::ShowPalette;
    case EntryType::Smk: return EntryAction::PlayAnim;
    case EntryType::Xmi: return EntryAction::PlayMidi;
    default: break;
    }
    if (isSprite(kind))
        return EntryAction::ShowGfx;
    if (isTilesetPart(kind))
        return EntryAction::ShowTerrain;
    return EntryAction::ShowDump;
}

const char* toolCaption(Tool tool)
{
    switch (tool) {
    case Tool::ImageConverter: return "Simple &Image converter";
    case Tool::GraphicsConverter: return "&Graphics Converter";
    case Tool::MusicConverter: return "&Music Converter";
    case Tool::SpeedEditor: return "&Speed Editor (Ed278)";
    case Tool::ExternalPud: return "Show external &PUD...";
    case Tool::CampaignBuilder: return "&Campaign Builder";
    case Tool::AiEditor: return "&AI Editor";
    }
    return "";
}

void ActionTable::add(EntryAction action, EntryHandler handler)
{
    // emplace reports false when the key is taken; the first handler stays registered and the call
    // throws.
    if (!mEntries.emplace(action, std::move(handler)).second)
        throw std::logic_error("an entry action registered twice");
}

void ActionTable::add(Tool tool, ToolHandler handler)
{
    if (!mTools.emplace(tool, std::move(handler)).second)
        throw std::logic_error("a tool registered twice");
}

void ActionTable::add(EntryType kind, ExtractConversion conversion)
{
    // Conversions are not checked for duplicates; they are appended in registration order.
    mConversions[kind].push_back(std::move(conversion));
}

std::vector<const ExtractConversion*> ActionTable::conversions(EntryType kind) const
{
    std::vector<const ExtractConversion*> found;
    if (const auto it = mConversions.find(kind); it != mConversions.end())
        for (const ExtractConversion& c : it->second)
            found.push_back(&c);
    return found;
}

const ExtractConversion* ActionTable::conversion(EntryType kind) const
{
    const auto it = mConversions.find(kind);
    // The front of the deque is the first one registered; a kind whose deque is empty counts as
    // having none.
    return it == mConversions.end() || it->second.empty() ? nullptr : &it->second.front();
}

void ActionTable::setExtractChooser(ExtractChooser chooser)
{
    if (mChooser)
        throw std::logic_error("an extract chooser registered twice");
    mChooser = std::move(chooser);
}

void ActionTable::run(EntryAction action, const TWarEntry& entry) const
{
    // find, not operator[], so running an unregistered action inserts no empty handler.
    if (const auto it = mEntries.find(action); it != mEntries.end())
        it->second(entry);
}

void ActionTable::run(Tool tool) const
{
    if (const auto it = mTools.find(tool); it != mTools.end())
        it->second();
}

void ActionTable::setPudPlayersDialog(std::function<void(QWidget*)> open)
{
    if (mPudPlayers)
        throw std::logic_error("the PUD player settings registered twice");
    mPudPlayers = std::move(open);
}

void ActionTable::openPudPlayersDialog(QWidget* parent) const
{
    if (mPudPlayers)
        mPudPlayers(parent);
}

} // namespace quarvane::ui
