// Our Smacker encoder: RGB frames and PCM sound become a Smacker (SMK2)
// film the game, and FFmpeg's decoder, play.
#pragma once

#include <cstdint>
#include <functional>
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
    // Sound packed (each sample as its difference from the one before,
    // Huffman-coded) instead of raw PCM: smaller, the same samples.
    bool packSound = false;
    // Called after each frame read: pass 1 while the colours are chosen
    // (films with one palette only), pass 2 while the frames are coded.
    std::function<void(int pass, int frames)> progress;
};

// Frames one at a time, for films too long to hold as RGB. The encoder
// reads them twice (once for the colours, once to code them) unless every
// frame has its own palette.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The next next() gives the first frame again.
    virtual void rewind() = 0;
    // Fills frame with the next frame; false after the last one.
    virtual bool next(RgbFrame& frame) = 0;
};

// The whole film at once. Every frame must have the first one's size.
// Throws Error for frames of no or differing size, or sound Smacker cannot
// carry. A width or height that is not a multiple of 4 (Smacker codes 4×4
// blocks) is padded up to one by repeating the last column or row.
Bytes encodeSmacker(std::span<const RgbFrame> frames, const PcmAudio* audio, const EncodeOptions& options);

// The same from a source read frame by frame.
Bytes encodeSmacker(FrameSource& frames, const PcmAudio* audio, const EncodeOptions& options);

} // namespace quarvane::smacker
