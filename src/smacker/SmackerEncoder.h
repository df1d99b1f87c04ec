// Our Smacker encoder: RGB frames and PCM sound become a Smacker (SMK2)
// film the game, and FFmpeg's decoder, play.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quarvane::smacker {

using Bytes = std::vector<std::uint8_t>;

// One picture: width × height × 3 bytes, R, G, B, rows top to bottom.
struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Interleaved PCM as Smacker carries it: 8-bit unsigned or 16-bit signed
// little endian, one or two channels.
struct PcmAudio {
    int sampleRate = 22050;
    int channels = 1;
    int bitsPerSample = 16;
    Bytes samples;
};

struct EncodeOptions {
    double framesPerSecond = 15.0;
    // Every frame gets a palette of its own instead of one chosen across
    // the film (better colours in a film whose scenes differ, larger files).
    bool palettePerFrame = false;
};

// The whole film at once. Every frame must have the first one's size.
// Throws Error for frames of no or differing size, or sound Smacker cannot
// carry.
Bytes encodeSmacker(std::span<const RgbFrame> frames, const PcmAudio* audio, const EncodeOptions& options);

} // namespace quarvane::smacker
