// Any bytes as a standard MIDI file: converting it to XMI at two speeds, and
// that XMI back to MIDI, ends in a value or an Error.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"

using namespace quarvane;

QUARVANE_FUZZ_TARGET(midi)
{
    for (const int ticksPerSecond : {music::kDefaultXmiTicksPerSecond, 1}) {
        try {
            const auto xmi = music::convertMidiToXmi(bytes, ticksPerSecond);
            music::convertXmiEntryToMidi(xmi);
        } catch (const Error&) {
        }
    }
}
