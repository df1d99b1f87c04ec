// libFuzzer target: any bytes as an XMI file and as a MIDI file. Both
// conversions, and converting their results back, must end in a value or
// an Error, never in a crash or a hang.
#include "base/Error.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"

#include <cstdint>

using namespace quarvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const auto midi = music::convertXmiEntryToMidi(bytes, 1);
        music::convertMidiToXmi(midi);
    } catch (const Error&) {
    }
    try {
        music::convertXmiEntryToMidi(bytes, 2);
    } catch (const Error&) {
    }
    try {
        const auto xmi = music::convertMidiToXmi(bytes);
        music::convertXmiEntryToMidi(xmi);
    } catch (const Error&) {
    }
    return 0;
}
