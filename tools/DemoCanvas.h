// A picture with the few drawing operations the demo's unit and building
// sprites need: dots, boxes, shaded ellipses, lines, gables and a dark
// outline around every shape. Everything is clipped to the picture; index
// 0 is transparent.
#pragma once

#include "DemoImages.h"
#include "images/IndexedImage.h"
#include "images/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace quarvane::demo {

namespace ink {
using namespace colors;
constexpr std::uint8_t kNone = 0;
constexpr std::uint8_t kOutline = kDarkGreyFirst + 1;
constexpr std::uint8_t kPlayerLight = pal::kPlayerRampFirst;
constexpr std::uint8_t kPlayerMid = pal::kPlayerRampFirst + 1;
constexpr std::uint8_t kPlayerDark = pal::kPlayerRampFirst + 2;
constexpr std::uint8_t kPlayerDeep = pal::kPlayerRampFirst + 3;

// Shade 0 (black) … 15 (white) of the grey ramp.
constexpr std::uint8_t grey(int k)
{
    return static_cast<std::uint8_t>(kGreyRamp + std::clamp(k, 0, 15));
}
constexpr std::uint8_t tone(Ramp ramp, int k)
{
    return shade(ramp, std::clamp(k, 0, 15));
}
} // namespace ink

class Canvas {
public:
    Canvas(int w, int h) : img(w, h, ink::kNone) {}

    void dot(int x, int y, std::uint8_t c)
    {
        if (x >= 0 && y >= 0 && x < img.width && y < img.height)
            img.at(x, y) = c;
    }
    // Corners inclusive.
    void rect(int x0, int y0, int x1, int y1, std::uint8_t c)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                dot(x, y, c);
    }
    // A filled ellipse coloured by shadeAt(dx, dy), both −1 … 1 across it;
    // a shade of kNone leaves the pixel alone.
    template <class Shade>
    void ellipse(double cx, double cy, double rx, double ry, Shade shadeAt)
    {
        for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
            for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy > 1.0)
                    continue;
                const std::uint8_t v = shadeAt(dx, dy);
                if (v != ink::kNone)
                    dot(x, y, v);
            }
    }
    void ellipse(double cx, double cy, double rx, double ry, std::uint8_t c)
    {
        ellipse(cx, cy, rx, ry, [c](double, double) { return c; });
    }
    void line(double x0, double y0, double x1, double y1, std::uint8_t c, int width = 1)
    {
        const int steps = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
            const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
            for (int k = 0; k < width; ++k)
                dot(x + k, y, c);
        }
    }
    // A triangle with its base from (xl, yb) to (xr, yb) and its apex at
    // (xa, ya), coloured by shadeAt(x, y).
    template <class Shade>
    void gable(double xl, double xr, int yb, double xa, int ya, Shade shadeAt)
    {
        for (int y = ya; y <= yb; ++y) {
            const double t = yb == ya ? 1.0 : static_cast<double>(y - ya) / (yb - ya);
            const int a = static_cast<int>(std::lround(xa + (xl - xa) * t));
            const int b = static_cast<int>(std::lround(xa + (xr - xa) * t));
            for (int x = a; x <= b; ++x)
                dot(x, y, shadeAt(x, y));
        }
    }
    // Rings every shape with a dark line, as the game's sprites are.
    void outline()
    {
        const IndexedImage before = img;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (before.at(x, y) != ink::kNone)
                    continue;
                for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < img.width && ny < img.height && before.at(nx, ny) != ink::kNone
                        && before.at(nx, ny) != ink::kOutline) {
                        img.at(x, y) = ink::kOutline;
                        break;
                    }
                }
            }
    }

    IndexedImage img;
};

// A round surface lit from the upper left: the shade falls from light to
// dark across it.
template <class Colour>
auto litBy(Colour colour, int light, int dark)
{
    return [colour, light, dark](double dx, double dy) {
        const double t = std::clamp((dx + dy + 1.4) / 2.8, 0.0, 1.0);
        return colour(static_cast<int>(std::lround(light + (dark - light) * t)));
    };
}
inline auto lit(colors::Ramp ramp, int light, int dark)
{
    return litBy([ramp](int k) { return ink::tone(ramp, k); }, light, dark);
}
inline auto litGrey(int light, int dark)
{
    return litBy([](int k) { return ink::grey(k); }, light, dark);
}
inline auto litPlayer()
{
    return [](double dx, double dy) {
        const double t = std::clamp((dx + dy + 1.2) / 2.4, 0.0, 0.999);
        return static_cast<std::uint8_t>(ink::kPlayerLight + static_cast<int>(t * pal::kPlayerRampLength));
    };
}

// Courses of stones in alternating greys over (x0, y0)–(x1, y1), the
// lightest shade light.
inline void stones(Canvas& c, int x0, int y0, int x1, int y1, int light)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int course = (y - y0) / 4, offset = course % 2 ? 4 : 0;
            const bool joint = (y - y0) % 4 == 3 || (x + offset) % 9 == 0;
            c.dot(x, y, joint ? ink::grey(light - 5) : ink::grey(light - (x / 9 + course) % 3));
        }
}

// A banner h pixels tall on a pole at (x, y), in the player's colours.
inline void banner(Canvas& c, int x, int y, int h)
{
    c.rect(x, y, x, y + h + 10, ink::grey(5));
    for (int dx = 1; dx <= 8; ++dx)
        for (int dy = 1; dy <= h - (dx % 3 == 0 ? 1 : 0); ++dy)
            c.dot(x + dx, y + dy, dy < 3 ? ink::kPlayerLight : (dx < 5 ? ink::kPlayerMid : ink::kPlayerDark));
}

} // namespace quarvane::demo
