#include "DemoSprites.h"

#include "DemoImages.h"
#include "images/Palette.h"
#include "images/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quarvane::demo {

namespace {

using namespace colors;

// The player ramp, light to dark.
constexpr std::uint8_t kPlayerLight = pal::kPlayerRampFirst;
constexpr std::uint8_t kPlayerMid = pal::kPlayerRampFirst + 1;
constexpr std::uint8_t kPlayerDark = pal::kPlayerRampFirst + 2;
constexpr std::uint8_t kPlayerDeep = pal::kPlayerRampFirst + 3;
constexpr std::uint8_t kOutline = kDarkGreyFirst + 1;

constexpr std::uint8_t grey(int k)   // 0 (black) .. 15 (white)
{
    return static_cast<std::uint8_t>(kGreyRamp + k);
}

// A picture with the few drawing operations the sprites need. Everything
// is clipped to the picture.
class Canvas {
public:
    Canvas(int w, int h, std::uint8_t background = kClear) : img(w, h, background) {}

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
    // A filled ellipse whose colour comes from shadeAt(dx, dy), dx and dy
    // running from -1 to 1 across it.
    template <class Shade>
    void ellipse(double cx, double cy, double rx, double ry, Shade shadeAt)
    {
        for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
            for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy > 1.0)
                    continue;
                const std::uint8_t v = shadeAt(dx, dy);
                if (v != kClear)   // a shade may leave part of the ellipse out
                    dot(x, y, v);
            }
    }
    void ellipse(double cx, double cy, double rx, double ry, std::uint8_t c)
    {
        ellipse(cx, cy, rx, ry, [c](double, double) { return c; });
    }
    // A line of the given width (a row of dots per step).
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
    // A triangle with a horizontal base from (xl, yb) to (xr, yb) and its apex
    // at (xa, ya), coloured by row.
    template <class Shade>
    void roof(double xl, double xr, int yb, double xa, int ya, Shade shadeAt)
    {
        for (int y = ya; y <= yb; ++y) {
            const double t = static_cast<double>(y - ya) / (yb - ya);
            const int a = static_cast<int>(std::lround(xa + (xl - xa) * t));
            const int b = static_cast<int>(std::lround(xa + (xr - xa) * t));
            for (int x = a; x <= b; ++x)
                dot(x, y, shadeAt(x, y));
        }
    }
    // Rings every opaque shape with a dark line, as the game's sprites are.
    void outline()
    {
        const IndexedImage before = img;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (before.at(x, y) != kClear)
                    continue;
                for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < img.width && ny < img.height && before.at(nx, ny) != kClear
                        && before.at(nx, ny) != kOutline) {
                        img.at(x, y) = kOutline;
                        break;
                    }
                }
            }
    }
    // Draws picture's opaque pixels with its top-left at (x, y).
    void paste(const IndexedImage& picture, int x, int y)
    {
        for (int py = 0; py < picture.height; ++py)
            for (int px = 0; px < picture.width; ++px)
                if (picture.at(px, py) != kClear)
                    dot(x + px, y + py, picture.at(px, py));
    }

    IndexedImage img;
};

// A round surface lit from the upper left: the ramp's shade falls with the
// distance from that light.
auto lit(Ramp ramp, int light, int dark)
{
    return [ramp, light, dark](double dx, double dy) {
        const double t = std::clamp((dx + dy + 1.4) / 2.8, 0.0, 1.0);
        return shade(ramp, static_cast<int>(std::lround(light + (dark - light) * t)));
    };
}

auto litGrey(int light, int dark)
{
    return [light, dark](double dx, double dy) {
        const double t = std::clamp((dx + dy + 1.4) / 2.8, 0.0, 1.0);
        return grey(static_cast<int>(std::lround(light + (dark - light) * t)));
    };
}

auto litPlayer()
{
    return [](double dx, double dy) {
        const double t = std::clamp((dx + dy + 1.2) / 2.4, 0.0, 0.999);
        return static_cast<std::uint8_t>(kPlayerLight + static_cast<int>(t * pal::kPlayerRampLength));
    };
}

// --- the figures -----------------------------------------------------------------

// Leg lift and body bob of the four walk steps.
constexpr int kWalkSteps = 4;
constexpr int kLeftLift[kWalkSteps] = {1, 2, 0, 0};
constexpr int kRightLift[kWalkSteps] = {0, 0, 1, 2};
constexpr int kBob[kWalkSteps] = {0, -1, 0, -1};

enum class Pose { Stand, Walk, RaiseSword, Strike };

// A standing person seen from the front, 40 × 40: legs, tunic, arms and
// head; bob moves everything above the legs.
void drawLegs(Canvas& c, int leftLift, int rightLift, std::uint8_t trousers, std::uint8_t boots)
{
    c.rect(15, 28 - leftLift, 18, 34 - leftLift, trousers);
    c.rect(14, 34 - leftLift, 18, 36 - leftLift, boots);
    c.rect(22, 28 - rightLift, 25, 34 - rightLift, trousers);
    c.rect(22, 34 - rightLift, 26, 36 - rightLift, boots);
}

void drawHead(Canvas& c, int bob)
{
    c.ellipse(20, 11.5 + bob, 4.2, 4.6, lit(kSkin, 10, 6));
    c.dot(18, 12 + bob, kOutline);
    c.dot(22, 12 + bob, kOutline);
    c.rect(19, 15 + bob, 21, 15 + bob, shade(kSkin, 5));
}

IndexedImage footman(Pose pose, int step)
{
    Canvas c(kUnitCell, kUnitCell);
    const int bob = pose == Pose::Walk ? kBob[step] : 0;
    const int leftLift = pose == Pose::Walk ? kLeftLift[step] : 0;
    const int rightLift = pose == Pose::Walk ? kRightLift[step] : 0;
    drawLegs(c, leftLift, rightLift, shade(kEarth, 6), shade(kEarth, 3));

    // Mail sleeves (the sword arm's only at rest), then the tunic in the
    // player's colours with a belt.
    const bool atRest = pose == Pose::Stand || pose == Pose::Walk;
    c.rect(10, 17 + bob, 12, 25 + bob, grey(9));
    if (atRest)
        c.rect(28, 17 + bob, 30, 25 + bob, grey(8));
    c.rect(13, 16 + bob, 27, 28 + bob, kPlayerMid);
    c.rect(13, 16 + bob, 15, 28 + bob, kPlayerLight);
    c.rect(25, 16 + bob, 27, 28 + bob, kPlayerDark);
    c.rect(13, 28 + bob, 27, 28 + bob, kPlayerDeep);
    c.rect(13, 24 + bob, 27, 25 + bob, shade(kEarth, 3));
    c.rect(19, 24 + bob, 21, 25 + bob, shade(kGold, 10));
    c.rect(17, 16 + bob, 23, 17 + bob, grey(10));   // the mail collar

    drawHead(c, bob);
    // Helmet: a grey dome over the brow, a rim and a nose guard.
    c.ellipse(20, 10.5 + bob, 5.4, 5.2, [](double dx, double dy) { return dy > 0 ? kClear : litGrey(14, 7)(dx, dy); });
    c.rect(15, 10 + bob, 25, 10 + bob, grey(6));
    c.rect(20, 10 + bob, 20, 13 + bob, grey(11));

    // The sword in the right hand (the viewer's right).
    const std::uint8_t blade = grey(14), edge = grey(10), hilt = shade(kGold, 9);
    switch (pose) {
    case Pose::Stand:
    case Pose::Walk:
        c.rect(30, 8 + bob, 31, 22 + bob, blade);
        c.rect(31, 8 + bob, 31, 22 + bob, edge);
        c.rect(28, 23 + bob, 33, 23 + bob, hilt);
        c.rect(30, 24 + bob, 31, 26 + bob, shade(kEarth, 4));
        break;
    case Pose::RaiseSword:
        c.rect(28, 12, 30, 19, grey(8));              // the arm, raised
        c.line(31, 9, 37, 0, blade, 2);
        c.line(28, 9, 33, 12, hilt, 1);
        c.rect(29, 10, 31, 12, shade(kSkin, 8));      // the fist on the grip
        break;
    case Pose::Strike:
        c.rect(28, 17, 33, 20, grey(8));              // the arm, stretched out
        c.line(35, 21, 39, 35, blade, 2);
        c.line(32, 21, 38, 19, hilt, 1);
        c.rect(33, 18, 35, 21, shade(kSkin, 8));
        break;
    }
    // The shield on the left arm: a round shield in the player's colours
    // with a steel rim and a golden boss.
    c.ellipse(10.5, 22 + bob, 7, 7.5, litGrey(13, 6));
    c.ellipse(10.5, 22 + bob, 5.6, 6.1, litPlayer());
    c.line(10.5, 16 + bob, 10.5, 28 + bob, shade(kGold, 8));
    c.line(5, 22 + bob, 16, 22 + bob, shade(kGold, 8));
    c.ellipse(10.5, 22 + bob, 1.6, 1.6, lit(kGold, 13, 8));
    c.outline();
    return c.img;
}

IndexedImage peasant(Pose pose, int step)
{
    Canvas c(kUnitCell, kUnitCell);
    const int bob = pose == Pose::Walk ? kBob[step] : 0;
    drawLegs(c, pose == Pose::Walk ? kLeftLift[step] : 0, pose == Pose::Walk ? kRightLift[step] : 0,
        shade(kEarth, 7), shade(kEarth, 2));

    // The pick over the right shoulder, behind the body.
    c.line(27, 27 + bob, 33, 7 + bob, shade(kEarth, 9), 2);
    c.line(27, 8 + bob, 39, 6 + bob, grey(11), 2);
    c.line(27, 9 + bob, 30, 11 + bob, grey(7), 1);

    // Bare arms, a plain tunic, and a sash in the player's colours.
    c.rect(10, 17 + bob, 12, 24 + bob, shade(kSkin, 8));
    c.rect(28, 17 + bob, 30, 24 + bob, shade(kSkin, 7));
    c.rect(13, 16 + bob, 27, 29 + bob, shade(kOrange, 4));
    c.rect(13, 16 + bob, 15, 29 + bob, shade(kOrange, 6));
    c.rect(25, 16 + bob, 27, 29 + bob, shade(kOrange, 3));
    for (int k = 0; k < 14; ++k) {
        c.dot(14 + k, 16 + bob + k, kPlayerMid);
        c.dot(15 + k, 16 + bob + k, kPlayerLight);
        c.dot(13 + k, 16 + bob + k, kPlayerDark);
    }
    c.rect(29, 24 + bob, 31, 26 + bob, shade(kSkin, 8));   // the hand on the pick

    drawHead(c, bob);
    // Hair and a wide straw hat.
    c.rect(16, 8 + bob, 24, 9 + bob, shade(kEarth, 5));
    c.ellipse(20, 8 + bob, 8, 2, lit(kGold, 12, 7));
    c.ellipse(20, 6 + bob, 4.5, 3, lit(kGold, 13, 8));
    c.rect(16, 7 + bob, 24, 7 + bob, kPlayerDark);   // the hat band
    c.outline();
    return c.img;
}

// A farm, 64 × 64: a stone footing, timber walls with a door and lit
// windows, a tiled roof and a banner in the player's colours.
IndexedImage farm(bool built)
{
    Canvas c(kFarmCell, kFarmCell);
    // The footing: courses of stones in alternating greys.
    for (int y = 50; y <= 59; ++y)
        for (int x = 4; x <= 59; ++x) {
            const int course = (y - 50) / 3, offset = course % 2 ? 3 : 0;
            const bool joint = (y - 50) % 3 == 2 || (x + offset) % 7 == 0;
            c.dot(x, y, joint ? grey(5) : grey(9 + (x / 7 + course) % 3));
        }
    if (!built) {
        // Being built: posts and beams of fresh timber, half a wall.
        for (const int x : {8, 20, 32, 43, 55})
            c.rect(x, 26, x + 1, 49, shade(kEarth, 10));
        c.rect(8, 30, 56, 31, shade(kEarth, 9));
        c.rect(8, 40, 56, 41, shade(kEarth, 9));
        c.line(10, 48, 20, 32, shade(kEarth, 8), 2);
        c.line(45, 32, 55, 48, shade(kEarth, 8), 2);
        for (int x = 10; x <= 53; ++x)
            for (int y = 42; y <= 49; ++y)
                c.dot(x, y, (x % 4 == 0) ? shade(kEarth, 4) : shade(kEarth, 7));
        c.outline();
        return c.img;
    }
    // Walls of vertical planks.
    for (int x = 8; x <= 55; ++x)
        for (int y = 30; y <= 49; ++y)
            c.dot(x, y, x % 4 == 0 ? shade(kEarth, 4) : shade(kEarth, x < 32 ? 8 : 7));
    // The door with a round top, and two lit windows.
    c.rect(27, 40, 36, 49, shade(kEarth, 3));
    c.ellipse(31.5, 40.5, 5, 4, shade(kEarth, 3));
    c.rect(31, 36, 32, 49, shade(kEarth, 2));
    c.dot(34, 45, shade(kGold, 10));
    for (const int x : {13, 43}) {
        c.rect(x - 1, 35, x + 7, 42, shade(kEarth, 2));
        c.rect(x, 36, x + 6, 41, shade(kGold, 11));
        c.rect(x + 3, 36, x + 3, 41, shade(kEarth, 2));
        c.rect(x, 38, x + 6, 38, shade(kEarth, 2));
    }
    // The roof: rows of red tiles, darker to the right and at each row's edge.
    c.roof(3, 60, 31, 31.5, 9, [](int x, int y) {
        const bool edge = (y - 9) % 4 == 3;
        const int k = (x < 32 ? 9 : 7) - (edge ? 3 : 0);
        return shade(kRed, k);
    });
    c.rect(3, 31, 60, 32, shade(kRed, 3));
    // A chimney and the banner on its pole.
    c.rect(44, 12, 48, 22, grey(8));
    c.rect(44, 12, 48, 13, grey(11));
    c.rect(31, 1, 31, 10, grey(5));
    for (int x = 32; x <= 41; ++x) {
        const int wave = (x / 3) % 2;
        for (int y = 2 + wave; y <= 6 + wave; ++y)
            c.dot(x, y, y - wave <= 3 ? kPlayerLight : (x < 37 ? kPlayerMid : kPlayerDark));
    }
    c.outline();
    return c.img;
}

// --- icons -----------------------------------------------------------------------

// An icon's plate: a dark frame, a bevel lit from the upper left and a
// background that darkens towards the bottom.
Canvas iconPlate(Ramp background)
{
    Canvas c(kIconWidth, kIconHeight, kOutline);
    for (int y = 1; y < kIconHeight - 1; ++y)
        for (int x = 1; x < kIconWidth - 1; ++x) {
            const bool top = y <= 2 || x <= 2;
            const bool bottom = y >= kIconHeight - 3 || x >= kIconWidth - 3;
            if (top && !(bottom && x + y > kIconWidth - 3))
                c.dot(x, y, grey(13));
            else if (bottom)
                c.dot(x, y, grey(5));
            else
                c.dot(x, y, shade(background, 7 - (y * 4) / kIconHeight));
        }
    return c;
}

IndexedImage halve(const IndexedImage& picture)
{
    IndexedImage out(picture.width / 2, picture.height / 2, kClear);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Prefer an opaque pixel of the 2 × 2 block, so thin lines survive.
            std::uint8_t pick = kClear;
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                if (pick == kClear || pick == kOutline)
                    pick = picture.at(2 * x + dx, 2 * y + dy);
            out.at(x, y) = pick;
        }
    return out;
}

IndexedImage swordIcon()
{
    Canvas c = iconPlate(kRed);
    Canvas s(kIconWidth, kIconHeight);
    s.line(12, 29, 32, 7, grey(14), 3);
    s.line(13, 30, 33, 8, grey(9), 1);
    s.line(8, 23, 18, 33, shade(kGold, 9), 2);
    s.line(8, 33, 11, 30, shade(kEarth, 5), 2);
    s.outline();
    c.paste(s.img, 0, 0);
    return c.img;
}

IndexedImage shieldIcon()
{
    Canvas c = iconPlate(kBlue);
    Canvas s(kIconWidth, kIconHeight);
    s.ellipse(23, 19, 12, 14, litGrey(14, 6));
    s.ellipse(23, 19, 9.5, 11.5, litPlayer());
    s.line(23, 8, 23, 30, shade(kGold, 8), 2);
    s.line(14, 19, 32, 19, shade(kGold, 8));
    s.ellipse(23.5, 19.5, 3, 3, lit(kGold, 13, 8));
    s.outline();
    c.paste(s.img, 0, 0);
    return c.img;
}

IndexedImage goldIcon()
{
    Canvas c = iconPlate(kEarth);
    Canvas s(kIconWidth, kIconHeight);
    const double coins[][2] = {{15, 27}, {23, 28}, {31, 27}, {19, 22}, {27, 22}, {23, 16}};
    for (const auto& p : coins) {
        s.ellipse(p[0], p[1], 5.5, 3.5, lit(kGold, 14, 6));
        s.ellipse(p[0] - 0.5, p[1] - 0.5, 2.5, 1.5, shade(kGold, 13));
    }
    s.outline();
    c.paste(s.img, 0, 0);
    return c.img;
}

IndexedImage treeIcon()
{
    Canvas c = iconPlate(kSky);
    Canvas s(kIconWidth, kIconHeight);
    s.rect(21, 24, 25, 34, shade(kEarth, 6));
    s.rect(21, 24, 22, 34, shade(kEarth, 8));
    s.ellipse(23, 20, 10, 8, lit(kForest, 12, 5));
    s.ellipse(23, 13, 8, 7, lit(kForest, 13, 6));
    s.ellipse(23, 7, 5, 4.5, lit(kGrass, 12, 7));
    s.outline();
    c.paste(s.img, 0, 0);
    return c.img;
}

IndexedImage moveIcon()
{
    Canvas c = iconPlate(kGrass);
    Canvas s(kIconWidth, kIconHeight);
    s.roof(13, 33, 17, 23, 5, [](int, int y) { return shade(kGold, 13 - (y - 5) / 3); });
    s.rect(18, 18, 28, 32, shade(kGold, 9));
    s.rect(18, 18, 20, 32, shade(kGold, 12));
    s.outline();
    c.paste(s.img, 0, 0);
    return c.img;
}

IndexedImage portrait(const IndexedImage& figure, Ramp background)
{
    Canvas c = iconPlate(background);
    // The figure's head and body fill the plate; the feet fall off its edge.
    Canvas inner(kIconWidth - 6, kIconHeight - 6);
    inner.paste(figure, (inner.img.width - figure.width) / 2, 2);
    c.paste(inner.img, 3, 3);
    return c.img;
}

IndexedImage buildIcon(const IndexedImage& building)
{
    Canvas c = iconPlate(kTeal);
    const IndexedImage small = halve(building);
    c.paste(small, (kIconWidth - small.width) / 2, (kIconHeight - small.height) / 2 + 2);
    return c.img;
}

// --- graphics files --------------------------------------------------------------

// Frames cut to their opaque part, their place in the cell kept as the
// x and y adjustment, laid side by side on one sheet.
struct Cut {
    IndexedImage sheet;
    SpriteLayout layout;
};

Cut cut(const std::vector<IndexedImage>& frames, int cellW, int cellH, bool trim)
{
    Cut result;
    result.sheet = IndexedImage(cellW * static_cast<int>(frames.size()), cellH, kClear);
    result.layout.maxWidth = cellW;
    result.layout.maxHeight = cellH;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const IndexedImage& f = frames[i];
        const int left = cellW * static_cast<int>(i);
        int x0 = f.width, y0 = f.height, x1 = -1, y1 = -1;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                result.sheet.at(left + x, y) = f.at(x, y);
                if (f.at(x, y) != kClear || !trim) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
            }
        if (x1 < 0)
            x0 = y0 = 0;
        result.layout.images.push_back(SheetImage{x1 - x0 + 1, y1 - y0 + 1, left + x0, y0, x0, y0});
    }
    return result;
}

Bytes encode(const std::vector<IndexedImage>& frames, int cellW, int cellH, SpriteFormat format)
{
    const Cut c = cut(frames, cellW, cellH, format.encoded);
    return sheetToGfx(c.sheet, c.layout, format, kClear);
}

} // namespace

std::vector<IndexedImage> footmanFrames()
{
    std::vector<IndexedImage> frames = {footman(Pose::Stand, 0)};
    for (int step = 0; step < kWalkSteps; ++step)
        frames.push_back(footman(Pose::Walk, step));
    frames.push_back(footman(Pose::RaiseSword, 0));
    frames.push_back(footman(Pose::Strike, 0));
    return frames;
}

std::vector<IndexedImage> peasantFrames()
{
    std::vector<IndexedImage> frames = {peasant(Pose::Stand, 0)};
    for (int step = 0; step < kWalkSteps; ++step)
        frames.push_back(peasant(Pose::Walk, step));
    return frames;
}

std::vector<IndexedImage> farmFrames()
{
    return {farm(true), farm(false)};
}

std::vector<IndexedImage> iconFrames()
{
    return {portrait(footman(Pose::Stand, 0), kSky), portrait(peasant(Pose::Stand, 0), kGrass), buildIcon(farm(true)),
        swordIcon(), shieldIcon(), goldIcon(), treeIcon(), moveIcon()};
}

Bytes demoIcons()
{
    return encode(iconFrames(), kIconWidth, kIconHeight, {false, false});
}

Bytes demoFootman()
{
    return encode(footmanFrames(), kUnitCell, kUnitCell, {false, true});
}

Bytes demoPeasant()
{
    return encode(peasantFrames(), kUnitCell, kUnitCell, {false, true});
}

Bytes demoFarm()
{
    return encode(farmFrames(), kFarmCell, kFarmCell, {false, true});
}

Bytes demoAlphaFootman()
{
    return encode(footmanFrames(), kUnitCell, kUnitCell, {true, true});
}

Bytes demoAlphaIcons()
{
    return encode(iconFrames(), kIconWidth, kIconHeight, {true, false});
}

Bytes spriteFile(const std::vector<IndexedImage>& frames, int cellW, int cellH, SpriteFormat format)
{
    return encode(frames, cellW, cellH, format);
}

void addSpriteEntries(DemoSlots& slots)
{
    slots.put(kIconsEntry, compressed(demoIcons()));
    slots.put(kFootmanEntry, compressed(demoFootman()));
    slots.put(kPeasantEntry, stored(demoPeasant()));
    slots.put(kFarmEntry, compressed(demoFarm()));
    slots.put(kAlphaFootmanEntry, stored(demoAlphaFootman()));
    slots.put(kAlphaIconsEntry, compressed(demoAlphaIcons()));
}

} // namespace quarvane::demo
