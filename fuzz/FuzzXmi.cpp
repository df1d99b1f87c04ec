// Any bytes as an XMI music entry: converting each of its first sequences to
// MIDI, and that MIDI file back to XMI, ends in a value or an Error.
#include "FuzzTarget.h"
#include "base/Error.h"
#include "music/MidiToXmi.h"
#include "music/XmiToMidi.h"

using namespace quarvane;

QUARVANE_FUZZ_TARGET(xmi)
{
    music::xmiSequenceCount(bytes);
    for (const int sequence : {1, 2}) {
        try {
            const auto midi = music::convertXmiEntryToMidi(bytes, sequence);
            music::convertMidiToXmi(midi);
        } catch (const Error&) {
        }
    }
}
