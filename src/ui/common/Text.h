// The conversion every window uses between the core's UTF-8 strings and
// Qt's: qs() for text going into a widget.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace quarvane::ui {

inline QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString qs(const std::string& text)
{
    return qs(std::string_view(text));
}

inline QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace quarvane::ui
