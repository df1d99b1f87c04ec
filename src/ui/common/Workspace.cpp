/*
 * Wraps the session's extraction and decompression choice with error boxes and questions shown
 * over the main window.
 */
#include "ui/common/Workspace.h"

#include "ui/common/Text.h"

namespace quarvane::ui {

QString Workspace::extractToTemp(const TWarEntry& entry, bool decode)
{
    try {
        return session().extractToTemp(entry, decode, status());
    } catch (const std::exception& e) {
        // The error is shown here, so callers only test for an empty path.
        showError(e);
        return {};
    }
}

bool Workspace::askDecompress(const TWarEntry& entry, const char* question)
{
    // A stored entry is returned as it is and never prompts.
    if (!entry.isCompressed())
        return false;
    if (settings().decompAlways)
        return true;
    // Asked once for the open archive; the answer holds until another opens.
    if (const auto known = session().decompressAnswer(question))
        return *known;
    const bool decode = services().question(window(), qs(question), Buttons::YesNo) == Answer::Yes;
    session().rememberDecompressAnswer(question, decode);
    return decode;
}

void Workspace::showError(const std::exception& e)
{
    services().message(window(), MessageKind::Error, qs(e.what()));
}

} // namespace quarvane::ui
