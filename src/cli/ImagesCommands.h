// The picture and palette commands, and what they add to `extract`.
#pragma once

#include "cli/Commands.h"

namespace quarvane::cli {

// `palette jasc|riff|from-bmp|chart` and `image to-bmp|from-bmp`.
std::span<const Command> imagesCommands();

// extract's --as, --convert, --palette, --knw, --section and --yes.
void addExtractConvertOptions(CLI::App& app, Args& args);
// Whether extract was asked to convert (--as or --convert).
bool wantsConversion(const Args& args);
// extract N --as FORMAT, or extract --all --convert.
int extractConverted(Session& s);

} // namespace quarvane::cli
