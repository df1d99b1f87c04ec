/*
 * Renders the demo film's pictures and sound from code and encodes them as a Smacker film. Each
 * frame is drawn into a floating-point Picture in layers: sky and stars, sun, three hill layers,
 * castle, then the falling title and the fading subtitle. All of it is driven by the frame number
 * through a dawn value from 0 to 1, and converted to RGB bytes at the end. The star list is built
 * once and shared by every frame so the stars keep their places. The sound is a mono mixdown in
 * doubles, timed from the same frame constants as the picture, then turned into 16-bit samples;
 * demoFilm joins both through the encoder and addVideoEntries puts the film at kSmackerEntry.
 */
#include "DemoVideo.h"

#include "DemoImages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>

namespace quarvane::demo {

namespace {

struct Colour {
    double r = 0, g = 0, b = 0;
};

Colour mix(Colour a, Colour b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Smoothstep with t clamped: 0.25 gives 0.15625, 0.5 gives 0.5, and anything from 1 up gives 1.
double smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A picture in floating point, written out as RGB bytes at the end.
class Picture {
public:
    // One Colour per pixel, row by row, all starting black.
    Picture() : mPixels(static_cast<std::size_t>(kFilmWidth * kFilmHeight)) {}
    // Unchecked: callers keep x and y inside the film; put and add clip instead.
    Colour& at(int x, int y) { return mPixels[static_cast<std::size_t>(y * kFilmWidth + x)]; }
    // Blends toward c by alpha, so alpha 1 replaces the pixel; pixels off the picture are ignored.
    void put(int x, int y, Colour c, double alpha = 1.0)
    {
        if (x < 0 || y < 0 || x >= kFilmWidth || y >= kFilmHeight)
            return;
        Colour& p = at(x, y);
        p = mix(p, c, alpha);
    }
    // Additive light can push a channel above 1; frame() clamps it.
    void add(int x, int y, Colour c)
    {
        if (x < 0 || y < 0 || x >= kFilmWidth || y >= kFilmHeight)
            return;
        Colour& p = at(x, y);
        p = {p.r + c.r, p.g + c.g, p.b + c.b};
    }
    // Each channel is scaled by 255, rounded and clamped, so 1.3 becomes 332 and is written as
    // 255; the bytes go R, G, B, row by row.
    smacker::RgbFrame frame() const
    {
        smacker::RgbFrame f;
        f.width = kFilmWidth;
        f.height = kFilmHeight;
        f.rgb.reserve(mPixels.size() * 3);
        for (const Colour& c : mPixels)
            for (const double v : {c.r, c.g, c.b})
                f.rgb.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)));
        return f;
    }

private:
    std::vector<Colour> mPixels;
};

// The time line, in frames.
constexpr double kDawnEnd = 60.0;        // the sky brightens and the sun rises until here
// Letter i starts at frame 18 + 3i, so the eighth starts at 39 and lands by 47, before the gleam
// at 50.
constexpr int kFirstLetter = 18;         // the title's first letter starts to fall
constexpr int kLetterGap = 3;            // frames between letters
constexpr int kLetterFall = 8;           // frames a letter falls
constexpr int kShineStart = 50;          // a gleam runs over the title
constexpr int kShineFrames = 14;
constexpr int kSubtitleStart = 56;       // the line under the title fades in
constexpr std::string_view kTitle = "QUARVANE";
constexpr std::string_view kSubtitle = "WARCRAFT II ARCHIVE TOOLS";
constexpr int kTitleBlock = 4;           // a glyph pixel of the title: 4 × 4
constexpr int kTitleTop = 40;
constexpr int kSubtitleTop = 88;

// The horizon line of hill layer k at column x (0: far, 2: near).
double hillAt(int layer, double x)
{
    // A baseline plus two sines; layer 0 stays within 150 ± 21, layer 1 within 172 ± 14 and layer
    // 2 within 198 ± 11.
    switch (layer) {
    case 0:
        return 150.0 + 14.0 * std::sin(x / 37.0 + 0.6) + 7.0 * std::sin(x / 13.0 + 2.0);
    case 1:
        return 172.0 + 10.0 * std::sin(x / 29.0 + 2.1) + 4.0 * std::sin(x / 9.0);
    default:
        return 198.0 + 8.0 * std::sin(x / 41.0 + 4.0) + 3.0 * std::sin(x / 7.0 + 1.0);
    }
}

// Stars: fixed places, each with its own twinkle.
struct Star {
    int x, y;
    double phase, brightness;
};
std::vector<Star> stars()
{
    std::vector<Star> list;
    // A fixed seed gives the same stars on every run; next() keeps 16 bits from the middle of the
    // state.
    std::uint32_t seed = 0x51A7u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) & 0xFFFFu;
    };
    for (int i = 0; i < 70; ++i) {
        const int x = static_cast<int>(next() % kFilmWidth);
        // Stars land in rows 0–139; those below a ridge are covered when the hills are drawn
        // later.
        const int y = static_cast<int>(next() % 140);
        // Phase runs 0 to 6.27, about one turn of the sine; brightness runs 0.5 to 0.99.
        list.push_back({x, y, (next() % 628) / 100.0, 0.5 + (next() % 50) / 100.0});
    }
    return list;
}

void drawSky(Picture& p, double dawn, int frame, const std::vector<Star>& starList)
{
    const Colour nightTop{0.02, 0.02, 0.10}, nightLow{0.10, 0.06, 0.22};
    const Colour dawnTop{0.10, 0.14, 0.36}, dawnLow{0.98, 0.58, 0.30};
    const Colour top = mix(nightTop, dawnTop, dawn), low = mix(nightLow, dawnLow, dawn);
    for (int y = 0; y < kFilmHeight; ++y) {
        // The gradient bends by the power 1.6 over 200 rows: row 100 gives about 0.33; rows past
        // 200 give t above 1, which mix clamps to the low colour.
        const double t = std::pow(y / 200.0, 1.6);
        const Colour c = mix(top, low, t);
        for (int x = 0; x < kFilmWidth; ++x)
            p.at(x, y) = c;
    }
    for (const Star& s : starList) {
        const double twinkle = 0.75 + 0.25 * std::sin(frame * 0.5 + s.phase);
        // The stars fade as dawn rises and are gone once dawn × 1.4 reaches 1, at dawn ≈ 0.71.
        const double a = s.brightness * twinkle * (1.0 - smooth(dawn * 1.4));
        p.put(s.x, s.y, {1.0, 1.0, 0.9}, a);
    }
}

void drawSun(Picture& p, double dawn)
{
    // The sun's centre rises from row 196 to row 134 as dawn goes from 0 to 1.
    const double cx = 228.0, cy = 196.0 - 62.0 * smooth(dawn), radius = 17.0;
    for (int y = 0; y < kFilmHeight; ++y)
        for (int x = 0; x < kFilmWidth; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Inside the disc the colour brightens toward the centre; outside it, an added glow
            // falls by a factor e every 26 pixels and scales with dawn, so it is absent at frame
            // 0.
            if (d < radius)
                p.put(x, y, mix({1.0, 0.80, 0.35}, {1.0, 0.96, 0.75}, 1.0 - d / radius));
            else {
                const double glow = 0.45 * dawn * std::exp(-(d - radius) / 26.0);
                p.add(x, y, {glow, glow * 0.62, glow * 0.25});
            }
        }
}

void drawHills(Picture& p, double dawn)
{
    const std::array<Colour, 3> night = {Colour{0.10, 0.08, 0.20}, Colour{0.06, 0.07, 0.14}, Colour{0.03, 0.05, 0.06}};
    const std::array<Colour, 3> day = {Colour{0.52, 0.36, 0.44}, Colour{0.24, 0.30, 0.26}, Colour{0.10, 0.20, 0.10}};
    for (int layer = 0; layer < 3; ++layer) {
        // Nearer layers take less of their day colour: at full dawn layer 0 mixes 0.9 of the way,
        // layer 1 0.75 and layer 2 0.6.
        const Colour c = mix(night[layer], day[layer], dawn * (0.9 - 0.15 * layer));
        for (int x = 0; x < kFilmWidth; ++x) {
            const double h = hillAt(layer, x);
            // Each layer fills from its ridge to the bottom, so a later, nearer layer covers the
            // ones behind it.
            for (int y = static_cast<int>(std::ceil(h)); y < kFilmHeight; ++y) {
                // Lighter along the ridge, the far hills hazier.
                const double ridge = std::exp(-(y - h) / 10.0) * 0.10 * dawn;
                p.put(x, y, {c.r + ridge, c.g + ridge * 0.8, c.b + ridge * 0.5});
            }
        }
    }
}

// A keep on the middle hill with two towers and a banner that waves.
void drawCastle(Picture& p, double dawn, int frame)
{
    const Colour wall = mix({0.05, 0.05, 0.10}, {0.30, 0.26, 0.28}, dawn);
    const Colour lit = mix({0.07, 0.07, 0.12}, {0.46, 0.38, 0.34}, dawn);
    // Fills an inclusive rectangle, its left half lit; for the hall (56 to 104) columns below 80
    // take the lit colour.
    const auto block = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                p.put(x, y, x < (x0 + x1) / 2 ? lit : wall);
    };
    block(56, 150, 104, 186);     // the hall
    block(48, 128, 62, 186);      // the towers
    block(98, 128, 112, 186);
    // Battlements sit every 5 columns: rows 124–127 over the towers, and rows 146–149 just above
    // the hall's roof at 150.
    for (int x = 48; x <= 112; x += 5)   // battlements
        if (x <= 62 || x >= 98)
            block(x, 124, x + 2, 127);
        else
            block(x, 146, x + 2, 149);
    // Windows lit from inside, brightest at night.
    const Colour glow = mix({1.0, 0.78, 0.30}, {0.55, 0.40, 0.25}, dawn);
    for (const auto& [x, y] : {std::pair{53, 138}, {103, 138}, {70, 162}, {88, 162}})
        for (int dy = 0; dy < 5; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                p.put(x + dx, y + dy, glow);
    // The banner on the left tower.
    for (int y = 106; y < 128; ++y)
        p.put(55, y, {0.20, 0.16, 0.14});
    // Banner columns 1–16 right of the pole; the wave grows with distance, up to ±2 rows at the
    // tip and ±0.125 next to the pole.
    for (int dx = 1; dx <= 16; ++dx) {
        const double wave = 2.0 * std::sin(frame * 0.55 - dx * 0.45) * dx / 16.0;
        for (int dy = 0; dy < 8; ++dy) {
            // Shading runs 0.5 to 1.0, a phase ahead of the wave, so the folds darken and lighten.
            const double shadeBand = 0.75 + 0.25 * std::sin(frame * 0.55 - dx * 0.45 + 1.2);
            p.put(55 + dx, static_cast<int>(std::lround(107 + dy + wave)),
                {0.80 * shadeBand, 0.10 * shadeBand, 0.12 * shadeBand});
        }
    }
}

// Text in the demo font's shapes, each shape pixel a block × block square,
// coloured from gold at the top to bronze at the foot, with a shadow.
void drawText(Picture& p, std::string_view text, int left, int top, int block, double alpha,
    const std::vector<double>& drop, double shine)
{
    // One glyph plus one blank column per letter, scaled by block.
    const int advance = (kGlyphColumns + 1) * block;
    // Pass 0 draws every shadow before pass 1 draws any letter, so no shadow falls over a
    // neighbouring letter.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Letters past the end of drop sit unmoved; the subtitle passes an empty drop.
            const double fall = i < drop.size() ? drop[i] : 0.0;
            // drawFrame marks a letter whose start frame has not come with -1000.
            if (fall < -500.0)
                continue;   // not yet in the picture
            const int x0 = left + static_cast<int>(i) * advance;
            const int y0 = top + static_cast<int>(std::lround(fall));
            for (int sy = 0; sy < kGlyphRows; ++sy)
                for (int sx = 0; sx < kGlyphColumns; ++sx) {
                    if (!glyphPixel(text[i], sx, sy))
                        continue;
                    for (int by = 0; by < block; ++by)
                        for (int bx = 0; bx < block; ++bx) {
                            const int x = x0 + sx * block + bx, y = y0 + sy * block + by;
                            if (pass == 0) {
                                // Shadow offset is half a block, at least 1: 2 pixels for the
                                // title, 1 for the subtitle.
                                const int off = std::max(1, block / 2);
                                p.put(x + off, y + off, {0.10, 0.05, 0.02}, 0.7 * alpha);
                                continue;
                            }
                            // The gold-to-bronze fade spans seven glyph rows; mix clamps anything
                            // lower to bronze.
                            const double t = (sy * block + by) / (7.0 * block);
                            Colour c = mix({1.0, 0.90, 0.45}, {0.72, 0.40, 0.10}, t);
                            // A bevel: the top-left edge of each block lighter.
                            if (bx == 0 || by == 0)
                                c = mix(c, {1.0, 1.0, 0.85}, 0.3);
                            // The gleam: a slanted band of light running left to right.
                            const double band = std::abs((x - y * 0.5) - shine);
                            if (band < 10.0)
                                c = mix(c, {1.0, 1.0, 1.0}, 0.8 * (1.0 - band / 10.0));
                            p.put(x, y, c, alpha);
                        }
                }
        }
}

// Quadratic ease-out reaching 1 at t = 0.75, then a small dip to 0.94 at t = 0.875 and back to 1
// at t = 1.
double easeOutBounce(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    if (t < 0.75)
        return 1.0 - std::pow(1.0 - t / 0.75, 2.0);
    const double u = (t - 0.875) / 0.125;
    return 1.0 - 0.06 * (1.0 - u * u);
}

smacker::RgbFrame drawFrame(int frame, const std::vector<Star>& starList)
{
    Picture p;
    // Dawn reaches 1 at frame 60 and stays there.
    const double dawn = smooth(frame / kDawnEnd);
    drawSky(p, dawn, frame, starList);
    drawSun(p, dawn);
    drawHills(p, dawn);
    drawCastle(p, dawn, frame);

    // The last letter's gap column is left out of the width.
    const int titleWidth = static_cast<int>(kTitle.size()) * (kGlyphColumns + 1) * kTitleBlock - kTitleBlock;
    std::vector<double> drop(kTitle.size());
    for (std::size_t i = 0; i < kTitle.size(); ++i) {
        const int start = kFirstLetter + static_cast<int>(i) * kLetterGap;
        if (frame < start)
            drop[i] = -1000.0;
        else
            drop[i] = -(kTitleTop + 40.0) * (1.0 - easeOutBounce(static_cast<double>(frame - start) / kLetterFall));
    }
    // The gleam runs from 40 pixels left of the title to 80 past its right end over 14 frames,
    // then keeps moving on; before frame 50 it is parked at -100.
    const double shine = frame < kShineStart
        ? -100.0
        : (kFilmWidth / 2.0 - titleWidth / 2.0 - 40.0)
            + (titleWidth + 120.0) * (frame - kShineStart) / static_cast<double>(kShineFrames);
    drawText(p, kTitle, (kFilmWidth - titleWidth) / 2, kTitleTop, kTitleBlock, 1.0, drop, shine);

    const int subWidth = static_cast<int>(kSubtitle.size()) * (kGlyphColumns + 1) - 1;
    // Negative before frame 56, so smooth gives 0 and the subtitle is skipped; fully shown by
    // frame 66.
    const double subAlpha = smooth((frame - kSubtitleStart) / 10.0);
    if (subAlpha > 0.0)
        drawText(p, kSubtitle, (kFilmWidth - subWidth) / 2, kSubtitleTop, 1, subAlpha, {}, -100.0);
    return p.frame();
}

} // namespace

std::vector<smacker::RgbFrame> demoFilmFrames()
{
    // Built once so every frame shares the same stars.
    const std::vector<Star> starList = stars();
    std::vector<smacker::RgbFrame> frames;
    frames.reserve(kFilmFrames);
    for (int f = 0; f < kFilmFrames; ++f)
        frames.push_back(drawFrame(f, starList));
    return frames;
}

smacker::PcmAudio demoFilmSound()
{
    constexpr double kPi = std::numbers::pi;
    // 80 frames at 15 per second is 5.33 seconds, 117600 samples at 22050 Hz.
    const double seconds = kFilmFrames / kFilmFramesPerSecond;
    const auto count = static_cast<std::size_t>(seconds * kFilmSampleRate);
    std::vector<double> mixdown(count, 0.0);
    const auto at = [](double frame) { return frame / kFilmFramesPerSecond; };

    // A low drone (A and E) that swells with the dawn, with a slow beat.
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kFilmSampleRate;
        // Rises over the first 3 seconds and falls away over the last 0.8.
        const double swell = smooth(t / 3.0) * (1.0 - smooth((t - (seconds - 0.8)) / 0.8));
        double v = 0.0;
        for (const double f : {110.0, 164.8, 220.5})
            v += std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t);
        // A 0.7 Hz tremolo swings the drone between 0.7 and 1.0 of its level.
        mixdown[i] += 0.06 * swell * v * (0.85 + 0.15 * std::sin(2 * kPi * 0.7 * t));
    }
    // Each falling letter lands with a soft knock, pitched up the scale.
    constexpr std::array<double, 8> kKnocks = {440.0, 494.0, 554.0, 587.0, 659.0, 740.0, 831.0, 880.0};
    for (std::size_t k = 0; k < kKnocks.size(); ++k) {
        // Timed to three quarters of the fall, when the letter first lands: the first knock sounds
        // at frame 24, 1.6 seconds in.
        const double start = at(kFirstLetter + static_cast<double>(k) * kLetterGap + kLetterFall * 0.75);
        for (std::size_t i = static_cast<std::size_t>(start * kFilmSampleRate); i < count; ++i) {
            const double t = static_cast<double>(i) / kFilmSampleRate - start;
            // Each knock lasts at most 0.4 seconds.
            if (t > 0.4)
                break;
            mixdown[i] += 0.22 * std::exp(-t * 14.0) * std::sin(2 * kPi * kKnocks[k] * t);
        }
    }
    // A bell as the gleam runs: a major chord with a bell's uneven partials.
    const double bell = at(kShineStart);
    // The bell rings from frame 50 (3.33 seconds) to the end; its 2.76× partials die away faster
    // than the chord.
    for (std::size_t i = static_cast<std::size_t>(bell * kFilmSampleRate); i < count; ++i) {
        const double t = static_cast<double>(i) / kFilmSampleRate - bell;
        double v = 0.0;
        for (const double f : {440.0, 554.4, 659.3})
            v += std::sin(2 * kPi * f * t) + 0.5 * std::sin(2 * kPi * f * 2.76 * t) * std::exp(-t * 3.0);
        mixdown[i] += 0.12 * std::exp(-t * 1.6) * v;
    }

    smacker::PcmAudio audio;
    audio.sampleRate = kFilmSampleRate;
    audio.channels = 1;
    audio.bitsPerSample = 16;
    audio.samples.reserve(count * 2);
    for (const double v : mixdown) {
        // Clamped to ±32767 and written low byte first.
        const auto s = static_cast<std::int16_t>(std::clamp(std::lround(v * 32767.0), -32767L, 32767L));
        audio.samples.push_back(static_cast<std::uint8_t>(s & 0xFF));
        audio.samples.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    return audio;
}

Bytes demoFilm()
{
    const auto frames = demoFilmFrames();
    const auto sound = demoFilmSound();
    smacker::EncodeOptions options;
    options.framesPerSecond = kFilmFramesPerSecond;
    options.packSound = true;   // Smacker's own lossless sound packing, as the game's films have it
    return smacker::encodeSmacker(frames, &sound, options);
}

void addVideoEntries(DemoSlots& slots)
{
    slots.put(kSmackerEntry, stored(demoFilm()));
}

} // namespace quarvane::demo
