/*
 * Wraps one TextTable for the editor window: rows() and show() turn strings into list rows and
 * memo lines, and apply() reads the memo back through fromDisplay into setString.
 */
#include "texts/TextEditor.h"

#include "base/Error.h"
#include "base/Text.h"

namespace quarvane::texts {

std::string editorCaption(int entry)
{
    return format(kEditorCaption, entry, static_cast<unsigned>(entry));
}

TextEditor::TextEditor(std::span<const std::uint8_t> entry) : mTable(TextTable::parse(entry)) {}

std::vector<std::string> TextEditor::rows() const
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < mTable.count(); ++i)
        out.push_back(listRow(i + 1, mTable.count(), mTable.string(i)));
    return out;
}

TextEditor::Shown TextEditor::show(std::size_t i) const
{
    const Bytes& text = mTable.string(i);
    return {memoLines(toDisplay(text)), hasZeroByte(text) ? kZeroByteWarning : ""};
}

void TextEditor::apply(std::size_t i, const std::vector<std::string>& memo)
{
    Bytes text;
    // Only a conversion error gets kReconvertErrorPrefix; an Error from setString passes through
    // as it is.
    try {
        text = fromDisplay(memo);
    } catch (const Error& e) {
        throw Error(std::string(kReconvertErrorPrefix) + e.what());
    }
    mTable.setString(i, std::move(text));
}

} // namespace quarvane::texts
