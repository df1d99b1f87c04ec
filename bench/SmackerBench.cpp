// Speed of the Smacker encoder: ten seconds of 640×480 film at 15 frames a
// second, with sound, made frame by frame as the command line reads a
// video.
#include "smacker/SmackerEncoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

namespace smacker = quarvane::smacker;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// 150 frames at 15 a second make the ten seconds.
constexpr int kFrames = 150;
constexpr double kFramesPerSecond = 15.0;

// A sky darkening upward, a sun and a box moving across it, a band of text
// scrolling at the bottom.
class GeneratedFilm : public smacker::FrameSource {
public:
    // Sets the next frame back to 0 so the encoder can read the film again from its start.
    void rewind() override { mNext = 0; }
    bool next(smacker::RgbFrame& frame) override
    {
        // Returning false after frame 149 tells the encoder the film has ended.
        if (mNext >= kFrames)
            return false;
        const int f = mNext++;
        frame.width = kWidth;
        frame.height = kHeight;
        // Three bytes a pixel in red, green, blue order: 640 × 480 × 3 = 921,600 bytes.
        frame.rgb.resize(static_cast<std::size_t>(kWidth * kHeight * 3));
        // The sun moves 3 pixels right per frame and bobs up to 40 pixels; at frame 149 its centre
        // x is 487.
        const int sunX = 40 + f * 3;
        const int sunY = 120 + static_cast<int>(40 * std::sin(f * 0.05));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = &frame.rgb[static_cast<std::size_t>((y * kWidth + x) * 3)];
                // Red also grows by f / 3, so the whole sky changes slightly every third frame.
                int r = 30 + y * 120 / kHeight + f / 3;
                int g = 60 + y * 100 / kHeight;
                int b = 140 + y * 80 / kHeight - x * 30 / kWidth;
                const int dx = x - sunX;
                const int dy = y - sunY;
                // 1600 is 40 squared, a disc of radius 40; green falls from 210 at the centre to
                // about 130 at the rim.
                if (dx * dx + dy * dy < 1600) {
                    r = 250;
                    g = 210 - (dx * dx + dy * dy) / 20;
                    b = 60;
                }
                // The box is 79 pixels wide, spanning x 401 to 479 at frame 0, and moves one pixel
                // left per frame.
                if (x > 400 - f && x < 480 - f && y > 300 && y < 380) {
                    r = 120;
                    g = 70 + (y - 300);
                    b = 40;
                }
                // Text band rows 421 to 459: cells 9 pixels wide with 6 lit, rows of 10 with 7
                // lit, every fourth cell blank, scrolling 4 pixels a frame.
                if (y > 420 && y < 460 && (x + f * 4) % 9 < 6 && (y % 10) < 7 && ((x + f * 4) / 9 + y / 10) % 4 != 0)
                    r = g = b = 240;
                p[0] = static_cast<std::uint8_t>(r);
                p[1] = static_cast<std::uint8_t>(g);
                p[2] = static_cast<std::uint8_t>(b);
            }
        return true;
    }

private:
    int mNext = 0;
};

void BM_SmackerEncodeTenSeconds(benchmark::State& state)
{
    smacker::PcmAudio sound;
    sound.sampleRate = 22050;
    sound.channels = 1;
    sound.bitsPerSample = 16;
    for (int i = 0; i < 22050 * 10; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
        // Each 16-bit sample is stored low byte first, then high byte.
        sound.samples.push_back(static_cast<std::uint8_t>(v & 0xFF));
        sound.samples.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    smacker::EncodeOptions options;
    options.framesPerSecond = kFramesPerSecond;
    // The benchmark's argument picks between one palette for the film and one per frame.
    options.palettePerFrame = state.range(0) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new film each iteration starts again at frame 0.
        GeneratedFilm film;
        bytes = smacker::encodeSmacker(film, &sound, options).size();
        benchmark::DoNotOptimize(bytes);
    }
    // The size reported is that of the last encoded film.
    state.counters["film_bytes"] = static_cast<double>(bytes);
}
// 0: one palette for the film; 1: a palette for every frame.
BENCHMARK(BM_SmackerEncodeTenSeconds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
