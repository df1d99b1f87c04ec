// The demo archive's music: two short tunes composed by code and stored
// as XMI, the game's own music format.
#pragma once

#include "DemoArchive.h"

namespace quarvane::demo {

// The entry numbers of the tunes.
constexpr int kMarchEntry = 413;
constexpr int kCalmPieceEntry = 428;

// A march for trumpet, horns, tuba and drums, with a glockenspiel joining
// on the repeat, which is played faster.
Bytes marchXmi();
// A calm piece for flute, harp, strings and bass that slows down at its end.
Bytes calmPieceXmi();

// Puts both tunes into their slots.
void addMusicEntries(DemoSlots& slots);

} // namespace quarvane::demo
