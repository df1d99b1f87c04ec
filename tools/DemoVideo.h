// The demo archive's Smacker film (entry 430): a short title sequence of our
// own, drawn in true colour and made into a Smacker film by our encoder,
// with a sound track of our own synthesis.
#pragma once

#include "DemoArchive.h"
#include "smacker/SmackerEncoder.h"

#include <vector>

namespace quarvane::demo {

constexpr int kFilmWidth = 320;
constexpr int kFilmHeight = 240;
constexpr int kFilmFrames = 80;
constexpr double kFilmFramesPerSecond = 15.0;
constexpr int kFilmSampleRate = 22050;

// The film's pictures and its sound, for the encoder and the tests.
std::vector<smacker::RgbFrame> demoFilmFrames();
smacker::PcmAudio demoFilmSound();
// The Smacker film.
Bytes demoFilm();

void addVideoEntries(DemoSlots& slots);

} // namespace quarvane::demo
