#include "smacker/SmackerEncoder.h"

#include "base/Error.h"

namespace quarvane::smacker {

// Placeholder until the encoder lands.
Bytes encodeSmacker(std::span<const RgbFrame>, const PcmAudio*, const EncodeOptions&)
{
    throw Error("Smacker films cannot be made yet.");
}

} // namespace quarvane::smacker
