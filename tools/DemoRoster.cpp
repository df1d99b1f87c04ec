/*
 * Draws every unit, building and special-place sprite of the demo roster in code, and maps each
 * roster type to a sprite entry for each era. Each drawing function makes a Canvas of its cell
 * size, paints shapes back to front so later shapes cover earlier ones, calls outline last and
 * returns the image. kRows ties each type to its footprint and to one entry per era. rosterTypes
 * copies those rows out as they stand. rosterSprites looks up each row's summer entry in the
 * static looks() table to get the cell size, drawing function and name, then draws each distinct
 * entry once, running winter copies through snowy.
 */
#include "DemoRoster.h"

#include "DemoCanvas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace quarvane::demo {

namespace {

using namespace ink;

constexpr int kPerson = 40;     // the cell of a person, a machine or a flyer
constexpr int kLarge = 64;      // ships, dragons, the knights' horses
// Side of one map tile in pixels; building cells are whole multiples of it, from 32 up to 128.
constexpr int kTile = 32;
// Era indices: they are stored in each RosterSprite and decide in rosterSprites whether a copy
// gets snow or a wasteland name.
constexpr int kSummer = 0;
constexpr int kWinter = 1;
constexpr int kWasteland = 2;

// --- people ------------------------------------------------------------------

enum class Weapon { None, Sword, Axe, Bow, Staff, Hammer, Bomb, Scythe };
// TwoHeads paints two faces side by side; the other values paint one face at the centre and then
// add their own headgear over it.
enum class Head { Bare, Helm, Hood, Horns, TwoHeads, Skull, Beard };

// Member order matters, because humanFigure and orcFigure fill it by position in a brace list.
struct Figure {
    Ramp skin;
    // Shade of the skin ramp at the light side; lit gets this value and this value minus 6.
    int skinLight;
    Ramp coat;                  // the tunic's or robe's colour when not the player's
    // When true, coat is ignored and the body uses the player colour indices instead.
    bool playerCoat;
    Head head;
    Weapon weapon;
    double scale;               // 1: a footman's size
    bool robe = false;          // a long robe instead of legs
    bool shield = false;
    bool cape = false;
};

// A person seen from the front, standing on the bottom of a 40 × 40 cell,
// made larger or smaller around the feet by the figure's scale.
IndexedImage person(const Figure& f)
{
    Canvas c(kPerson, kPerson);
    const double s = f.scale;
    // Scales around the figure's centre line x = 20, so shrunk or grown figures stay centred.
    const auto X = [&](double x) { return 20 + (x - 20) * s; };
    // Scales around y = 37, the feet, so every figure keeps standing on the same line; with s =
    // 0.8, Y(8) = 37 − 29·0.8 = 13.8, so a shorter figure's head starts lower.
    const auto Y = [&](double y) { return 37 - (37 - y) * s; };
    const auto skin = lit(f.skin, f.skinLight, f.skinLight - 6);
    // k picks a band from light (0) to dark (2). Player coats use kPlayerLight + k, clamped to
    // 0–3; a fixed coat uses tone(coat, 10 − 2k), which gives shades 10, 8 and 6.
    const auto coat = [&](int k) { return f.playerCoat ? static_cast<std::uint8_t>(kPlayerLight + std::clamp(k, 0, 3)) : tone(f.coat, 10 - 2 * k); };

    // The cape is painted first, so every later shape covers it and only its edges show past the
    // body.
    if (f.cape)
        c.rect(static_cast<int>(X(11)), static_cast<int>(Y(15)), static_cast<int>(X(29)), static_cast<int>(Y(31)), kPlayerDeep);
    // The weapon behind the body.
    switch (f.weapon) {
    case Weapon::Sword:
        c.line(X(32), Y(8), X(32), Y(26), grey(14), 2);
        c.rect(static_cast<int>(X(29)), static_cast<int>(Y(25)), static_cast<int>(X(35)), static_cast<int>(Y(26)), tone(kGold, 9));
        break;
    case Weapon::Axe:
        c.line(X(31), Y(6), X(31), Y(30), tone(kEarth, 6), 2);
        c.ellipse(X(34), Y(9), 4 * s, 4.5 * s, litGrey(14, 7));
        break;
    case Weapon::Hammer:
        c.line(X(31), Y(8), X(31), Y(30), tone(kEarth, 6), 2);
        c.rect(static_cast<int>(X(27)), static_cast<int>(Y(5)), static_cast<int>(X(36)), static_cast<int>(Y(10)), grey(9));
        c.rect(static_cast<int>(X(27)), static_cast<int>(Y(5)), static_cast<int>(X(36)), static_cast<int>(Y(6)), grey(13));
        break;
    case Weapon::Bow:
        // Plots 21 points of a parabola for the bow stave: t runs from −1 to 1 and x = 33 − 4(1 −
        // t²). That puts the belly at x = 29 when t = 0 and both tips at x = 33, on Y(8) and
        // Y(30).
        for (int i = 0; i <= 20; ++i) {
            const double t = (i - 10) / 10.0;
            c.dot(static_cast<int>(std::lround(X(33 - 4 * (1 - t * t)))), static_cast<int>(std::lround(Y(19 + 11 * t))), tone(kEarth, 8));
        }
        // The string runs straight between the two tips of the stave.
        c.line(X(33), Y(8), X(33), Y(30), grey(13));
        break;
    case Weapon::Staff:
        c.line(X(31), Y(4), X(31), Y(34), tone(kEarth, 7), 2);
        c.ellipse(X(32), Y(4), 2.6 * s, 2.6 * s, lit(kSky, 15, 8));
        break;
    case Weapon::Scythe:
        c.line(X(31), Y(4), X(31), Y(34), grey(4), 2);
        c.line(X(31), Y(4), X(24), Y(8), grey(13), 2);
        break;
    // Nothing is painted here for a bomb; the bomb is painted after the body, held in front of it.
    case Weapon::Bomb:
    case Weapon::None:
        break;
    }
    // Legs or robe, arms, body.
    if (f.robe) {
        // The robe is a gable from the feet up to a point at the chest, later covered by the body.
        // Its colour comes from the canvas x of each pixel: left of 20 is band 0, up to 24 band 1,
        // and the rest band 2.
        c.gable(X(11), X(29), static_cast<int>(Y(36)), 20, static_cast<int>(Y(14)), [&](int x, int) { return coat(x < 20 ? 0 : x < 25 ? 1 : 2); });
    } else {
        // Two legs, then two feet one pixel wider and darker below them.
        c.rect(static_cast<int>(X(15)), static_cast<int>(Y(28)), static_cast<int>(X(18)), static_cast<int>(Y(34)), tone(kEarth, 5));
        c.rect(static_cast<int>(X(22)), static_cast<int>(Y(28)), static_cast<int>(X(25)), static_cast<int>(Y(34)), tone(kEarth, 4));
        c.rect(static_cast<int>(X(14)), static_cast<int>(Y(34)), static_cast<int>(X(18)), static_cast<int>(Y(36)), tone(kEarth, 2));
        c.rect(static_cast<int>(X(22)), static_cast<int>(Y(34)), static_cast<int>(X(26)), static_cast<int>(Y(36)), tone(kEarth, 2));
    }
    // The arms come before the body ellipse, so the torso covers their inner halves.
    c.ellipse(X(11), Y(21), 3 * s, 6 * s, skin);
    c.ellipse(X(29), Y(21), 3 * s, 6 * s, skin);
    // The body's colour depends only on dx: it is split into three vertical bands at ±0.4, lit
    // from the left like the coat bands elsewhere.
    c.ellipse(X(20), Y(21), 8 * s, 7.5 * s, [&](double dx, double) { return coat(dx < -0.4 ? 0 : dx < 0.4 ? 1 : 2); });
    // A belt across the body, with a gold buckle at its centre.
    c.rect(static_cast<int>(X(13)), static_cast<int>(Y(25)), static_cast<int>(X(27)), static_cast<int>(Y(26)), tone(kEarth, 3));
    c.rect(static_cast<int>(X(19)), static_cast<int>(Y(25)), static_cast<int>(X(21)), static_cast<int>(Y(26)), tone(kGold, 10));
    if (f.shield)
        c.ellipse(X(10), Y(22), 4.5 * s, 5.5 * s, [](double dx, double dy) {
            // A gold cross where |dx| < 0.25 or |dy| < 0.2; everywhere else the shield takes the
            // player shading.
            return std::abs(dx) < 0.25 || std::abs(dy) < 0.2 ? tone(kGold, 10) : litPlayer()(dx, dy);
        });
    if (f.weapon == Weapon::Bomb)
        c.ellipse(X(30), Y(26), 4 * s, 4 * s, litGrey(8, 1));
    // The head.
    const auto head = [&](double cx) {
        c.ellipse(X(cx), Y(11), 4.5 * s, 4.8 * s, skin);
        c.dot(static_cast<int>(X(cx - 2)), static_cast<int>(Y(11)), kOutline);
        c.dot(static_cast<int>(X(cx + 2)), static_cast<int>(Y(11)), kOutline);
    };
    if (f.head == Head::TwoHeads) {
        head(15);
        head(25);
    } else {
        head(20);
    }
    // Headgear is painted after the face(s), so it covers whatever it overlaps.
    switch (f.head) {
    case Head::Helm:
        // Only the half with dy ≤ 0 (above the centre) is painted, giving a cap over the brow. The
        // rect below it is a one-pixel visor line.
        c.ellipse(X(20), Y(9.5), 5.4 * s, 5 * s, [](double dx, double dy) { return dy > 0 ? kNone : litGrey(14, 7)(dx, dy); });
        c.rect(static_cast<int>(X(15)), static_cast<int>(Y(9.5)), static_cast<int>(X(25)), static_cast<int>(Y(9.5)), grey(6));
        break;
    case Head::Hood:
        // Leaves a hole where |dx| < 0.55 and dy > −0.45, so the face shows through the hood's
        // front.
        c.ellipse(X(20), Y(10), 6 * s, 6.5 * s, [&](double dx, double dy) { return std::abs(dx) < 0.55 && dy > -0.45 ? kNone : coat(dx < 0 ? 0 : 2); });
        break;
    case Head::Horns:
        c.ellipse(X(20), Y(9.5), 5.4 * s, 5 * s, [](double dx, double dy) { return dy > 0 ? kNone : litGrey(8, 2)(dx, dy); });
        c.line(X(15), Y(8), X(12), Y(2), grey(14), 2);
        c.line(X(24), Y(8), X(27), Y(2), grey(14), 2);
        break;
    case Head::Skull:
        // The skull covers the face painted earlier, eyes included, and adds its own dark sockets.
        c.ellipse(X(20), Y(11), 4.5 * s, 4.8 * s, litGrey(15, 10));
        c.rect(static_cast<int>(X(18)), static_cast<int>(Y(10)), static_cast<int>(X(18)), static_cast<int>(Y(11)), grey(1));
        c.rect(static_cast<int>(X(22)), static_cast<int>(Y(10)), static_cast<int>(X(22)), static_cast<int>(Y(11)), grey(1));
        break;
    case Head::Beard:
        // The beard hangs below the face; the hair cap keeps only rows with dy ≤ 0.2.
        c.ellipse(X(20), Y(15), 4 * s, 3.5 * s, lit(kOrange, 9, 4));
        c.ellipse(X(20), Y(8), 4.8 * s, 3 * s, [](double dx, double dy) { return dy > 0.2 ? kNone : litGrey(13, 7)(dx, dy); });
        break;
    case Head::Bare:
    case Head::TwoHeads:
        break;
    }
    // Runs after every shape, so the outline rings the whole figure, weapon and headgear included.
    c.outline();
    return c.img;
}

// A 64-pixel mounted knight. deathly switches the horse, armour and legs to dark greys and the
// lance to violet; the caparison and shield keep the player colours.
IndexedImage horseman(bool deathly)
{
    Canvas c(kLarge, kLarge);
    const auto hide = [deathly](double dx, double dy) { return deathly ? litGrey(7, 1)(dx, dy) : lit(kEarth, 12, 6)(dx, dy); };
    // Four legs, painted before the body so the belly covers their tops.
    for (const int x : {18, 23, 40, 45})
        c.rect(x, 44, x + 2, 56, deathly ? grey(2) : tone(kEarth, 5));
    c.ellipse(32, 40, 17, 8, hide);
    c.ellipse(50, 30, 5, 8, hide);                                   // the neck and head
    c.ellipse(54, 25, 5, 3.5, hide);
    c.line(45, 24, 47, 36, deathly ? grey(9) : tone(kEarth, 3), 2);  // the mane
    // The caparison is player-coloured, with a lighter top row and a deeper bottom row.
    c.rect(20, 34, 40, 44, kPlayerMid);                              // the caparison
    c.rect(20, 34, 40, 35, kPlayerLight);
    c.rect(20, 43, 40, 44, kPlayerDeep);
    // The rider: armour, helm, lance.
    c.ellipse(30, 26, 6, 8, deathly ? litGrey(6, 1) : litGrey(15, 7));
    c.ellipse(30, 16, 4, 4.5, deathly ? litGrey(10, 4) : litGrey(14, 8));
    c.rect(28, 16, 32, 16, grey(2));
    c.line(36, 8, 24, 34, deathly ? tone(kViolet, 10) : tone(kEarth, 9), 2);
    c.ellipse(24, 28, 4, 5, litPlayer());
    c.outline();
    return c.img;
}

// --- machines ------------------------------------------------------------------

IndexedImage siegeEngine(bool catapult)
{
    // A cart-based war machine. The base and wheels are shared; catapult picks a throwing arm with
    // a loaded bucket over a ballista's bow and bolt. Both carry a player stripe.
    Canvas c(kPerson, kPerson);
    c.rect(6, 24, 34, 28, tone(kEarth, 8));
    c.rect(6, 24, 34, 24, tone(kEarth, 11));
    for (const int x : {10, 30}) {
        // Each wheel is dark inside dx² + dy² < 0.3 and lighter outside it, with a light hub dot
        // drawn on top.
        c.ellipse(x, 31, 5, 5, [](double dx, double dy) { return dx * dx + dy * dy < 0.3 ? tone(kEarth, 3) : tone(kEarth, 6); });
        c.dot(x, 31, grey(12));
    }
    if (catapult) {
        c.line(12, 24, 28, 6, tone(kEarth, 10), 2);
        c.ellipse(29, 6, 4, 3, lit(kEarth, 7, 2));
        c.ellipse(29, 4, 2.5, 2, litGrey(12, 6));
        c.rect(14, 16, 17, 24, tone(kEarth, 6));
        c.rect(15, 20, 26, 21, kPlayerMid);
    } else {
        c.line(8, 20, 34, 14, tone(kEarth, 10), 2);
        c.line(14, 8, 18, 22, tone(kEarth, 9), 2);
        c.line(14, 26, 18, 22, tone(kEarth, 9), 2);
        c.line(18, 17, 38, 13, grey(14));
        c.rect(20, 19, 30, 21, kPlayerMid);
    }
    c.outline();
    return c.img;
}

// Turtle takes its own path in vessel and returns before the shared hull is drawn.
enum class Vessel { Tanker, Destroyer, Battleship, Submarine, Turtle };

IndexedImage vessel(Vessel kind, bool human)
{
    Canvas c(kLarge, kLarge);
    // The waterline row; hull rows run from the deck down to it.
    const int water = 48;
    // The hull's base shade: lighter for human ships, darker for the rest.
    const int hullDark = human ? 7 : 4;
    if (kind == Vessel::Turtle) {
        c.ellipse(32, water - 6, 22, 12, [](double dx, double dy) {
            // Shell seams: (dx + 1)·4 runs from 0 to 8 across the shell, so a seam falls wherever
            // its fraction is within 0.08 of a half. That gives eight vertical seams, plus one
            // horizontal seam near dy = −0.2.
            const bool seam = std::abs(std::fmod((dx + 1) * 4, 1.0) - 0.5) < 0.08 || std::abs(dy + 0.2) < 0.06;
            return seam ? tone(kForest, 3) : lit(kForest, 11, 5)(dx, dy);
        });
        c.ellipse(56, water - 4, 6, 4, lit(kGrass, 10, 5));
        c.dot(58, water - 5, grey(1));
        c.rect(18, water - 20, 46, water - 17, kPlayerMid);
        c.outline();
        return c.img;
    }
    // A submarine rides low with only 5 rows above water; other hulls have 12.
    const int deck = kind == Vessel::Submarine ? water - 5 : water - 12;
    for (int y = deck; y <= water; ++y) {
        // Each row is narrowed by the square of its depth over 12, on the left in full and on the
        // right by half, so the hull curves in toward the keel. At 12 rows down the inset is 12,
        // giving x from 18 to 52.
        const int inset = (y - deck) * (y - deck) / 12;
        for (int x = 6 + inset; x <= 58 - inset / 2; ++x)
            c.dot(x, y, tone(kind == Vessel::Submarine ? kGold : kEarth, (y - deck) < 2 ? hullDark + 3 : hullDark - (y - deck) / 4));
    }
    // The deck rail is gold for humans and grey otherwise, with a player stripe along the hull
    // just below it.
    c.rect(8, deck, 57, deck, human ? tone(kGold, 10) : grey(12));
    c.rect(10, deck + 3, 54, deck + 4, kPlayerMid);
    switch (kind) {
    case Vessel::Tanker:
        for (const int x : {16, 30, 44})
            c.ellipse(x, deck - 5, 6, 5, [human](double dx, double dy) { return human ? litGrey(14, 7)(dx, dy) : lit(kEarth, 8, 2)(dx, dy); });
        // The funnel, behind the last tank.
        c.rect(48, deck - 14, 50, deck, grey(6));
        break;
    case Vessel::Destroyer:
        // Two masts, each with a sail 20 pixels wide from y = 9 down to 5 rows above the deck.
        // Human sails have a player-coloured top and grey halves; others have a dark top and sails
        // in player colours.
        for (const int mast : {22, 42}) {
            c.rect(mast, 6, mast + 1, deck, tone(kEarth, 5));
            for (int y = 9; y <= deck - 5; ++y)
                for (int x = mast - 9; x <= mast + 10; ++x)
                    c.dot(x, y, human ? (y < 14 ? kPlayerLight : grey(x < mast ? 15 : 13)) : (y < 14 ? grey(3) : (x < mast ? kPlayerMid : kPlayerDark)));
        }
        break;
    case Vessel::Battleship:
        // Superstructure, then three gun ports, a bridge with a player-coloured top, and a gun
        // barrel pointing out to the right.
        c.rect(14, deck - 12, 46, deck, human ? grey(11) : tone(kEarth, 4));
        c.rect(14, deck - 12, 46, deck - 11, human ? grey(14) : grey(9));
        for (const int x : {18, 28, 38})
            c.rect(x, deck - 8, x + 4, deck - 5, grey(2));
        c.rect(30, deck - 24, 35, deck - 12, grey(5));
        c.rect(30, deck - 24, 35, deck - 22, kPlayerMid);
        c.line(46, deck - 8, 60, deck - 10, grey(4), 2);
        break;
    case Vessel::Submarine:
        // Conning tower with a bent periscope.
        c.rect(28, deck - 8, 36, deck, tone(kGold, 7));
        c.rect(33, deck - 14, 34, deck - 8, grey(6));
        c.rect(33, deck - 14, 37, deck - 13, grey(6));
        break;
    case Vessel::Turtle:
        break;
    }
    c.outline();
    return c.img;
}

// --- flyers -------------------------------------------------------------------

IndexedImage wingedBeast(Ramp body, bool rider, bool big)
{
    Canvas c(kLarge, kLarge);
    // big grows the drawing by a quarter around the cell centre.
    const double s = big ? 1.25 : 1.0;
    // Scales around 32 on either axis; P(32) stays 32, so the body's x stays fixed while the wings
    // and tail spread.
    const auto P = [&](double v) { return 32 + (v - 32) * s; };
    // Wings spread to both sides, then the body, tail and head.
    c.gable(P(4), P(30), static_cast<int>(P(30)), P(14), static_cast<int>(P(8)), [&](int x, int y) { return (x + y) % 6 == 0 ? tone(body, 3) : tone(body, 8); });
    c.gable(P(34), P(60), static_cast<int>(P(30)), P(50), static_cast<int>(P(8)), [&](int x, int y) { return (x + y) % 6 == 0 ? tone(body, 2) : tone(body, 6); });
    c.ellipse(32, P(34), 8 * s, 12 * s, lit(body, 11, 4));
    c.line(32, P(46), P(40), P(58), tone(body, 5), 3);
    c.ellipse(32, P(20), 5 * s, 5 * s, lit(body, 12, 5));
    c.dot(30, static_cast<int>(P(19)), tone(kGold, 14));
    c.dot(34, static_cast<int>(P(19)), tone(kGold, 14));
    // A rider gets a player-shaded body, a head and a lance; a riderless beast carries a player
    // band on its belly instead.
    if (rider) {
        c.ellipse(32, P(28), 4, 5, litPlayer());
        c.ellipse(32, P(22), 3, 3, lit(kSkin, 12, 7));
        c.line(36, P(16), 38, P(32), grey(13));
    } else {
        c.rect(28, static_cast<int>(P(36)), 36, static_cast<int>(P(38)), kPlayerMid);
    }
    c.outline();
    return c.img;
}

IndexedImage flyingMachine()
{
    Canvas c(kPerson, kPerson);
    // The rotor is one wide line across the top, joined to the body by a mast.
    c.line(4, 8, 36, 8, grey(12), 2);                       // the rotor
    c.rect(19, 8, 20, 16, grey(5));
    c.ellipse(20, 22, 10, 6, lit(kGold, 12, 5));
    c.rect(11, 20, 29, 21, kPlayerMid);
    c.ellipse(24, 19, 3, 2.5, lit(kSky, 14, 8));            // the pilot's goggles
    c.line(8, 28, 32, 28, tone(kEarth, 5));
    c.line(12, 26, 10, 30, tone(kEarth, 5));
    c.line(28, 26, 30, 30, tone(kEarth, 5));
    c.outline();
    return c.img;
}

IndexedImage zeppelin()
{
    Canvas c(kPerson, kPerson);
    // The envelope is light except for a dark centre seam where |dx| < 0.08; a player stripe runs
    // across it, and a gondola hangs below on two ropes.
    c.ellipse(20, 12, 17, 9, [](double dx, double dy) {
        return std::abs(dx) < 0.08 ? tone(kEarth, 4) : lit(kEarth, 11, 5)(dx, dy);
    });
    c.rect(6, 11, 34, 12, kPlayerMid);
    c.line(14, 20, 16, 27, tone(kEarth, 3));
    c.line(26, 20, 24, 27, tone(kEarth, 3));
    c.rect(13, 27, 27, 31, tone(kEarth, 6));
    c.ellipse(20, 26, 2.5, 2.5, lit(kGrass, 10, 5));
    c.outline();
    return c.img;
}

IndexedImage eye()
{
    Canvas c(kPerson, kPerson);
    // Two bat wings, then the eyeball with red iris and black pupil on top, then a dangling stalk.
    c.ellipse(11, 18, 8, 4, lit(kViolet, 10, 4));
    c.ellipse(29, 18, 8, 4, lit(kViolet, 9, 3));
    c.ellipse(20, 20, 8, 8, litGrey(15, 10));
    c.ellipse(20, 20, 4, 4, lit(kRed, 11, 6));
    c.ellipse(20, 20, 1.6, 1.6, grey(0));
    c.line(20, 28, 20, 34, tone(kRed, 4));
    c.rect(17, 30, 23, 32, kPlayerMid);   // its master's mark
    c.outline();
    return c.img;
}

// A 40-pixel summoned creature: skeleton picks the bony figure with a weapon and a rag in player
// colours; otherwise a red winged and horned daemon with a player-coloured belt.
IndexedImage demon(bool skeleton)
{
    Canvas c(kPerson, kPerson);
    if (skeleton) {
        c.ellipse(20, 10, 4.5, 4.5, litGrey(15, 10));
        c.dot(18, 10, grey(1));
        c.dot(22, 10, grey(1));
        c.rect(19, 15, 21, 27, grey(14));
        // Four ribs, at y = 17, 19, 21 and 23.
        for (int y = 17; y <= 23; y += 2)
            c.rect(15, y, 25, y, grey(13));
        c.line(14, 17, 10, 26, grey(13));
        c.line(26, 17, 30, 26, grey(13));
        c.line(18, 28, 15, 36, grey(13));
        c.line(22, 28, 25, 36, grey(13));
        c.line(30, 12, 30, 30, grey(10));
        c.rect(28, 22, 32, 23, tone(kEarth, 5));
        c.rect(16, 25, 24, 27, kPlayerDark);   // a rag of its master's colours
        c.rect(16, 25, 24, 25, kPlayerMid);
    } else {
        // Wings as two gables out to the cell edges, with every fourth row darker.
        c.gable(0, 18, 22, 4, 4, [](int, int y) { return tone(kRed, y % 4 == 0 ? 2 : 5); });
        c.gable(22, 39, 22, 36, 4, [](int, int y) { return tone(kRed, y % 4 == 0 ? 2 : 4); });
        c.ellipse(20, 22, 7, 10, lit(kRed, 11, 4));
        c.ellipse(20, 10, 4.5, 4.5, lit(kRed, 12, 5));
        c.line(16, 7, 13, 1, grey(14), 2);
        c.line(23, 7, 26, 1, grey(14), 2);
        c.dot(18, 10, tone(kGold, 15));
        c.dot(22, 10, tone(kGold, 15));
        c.line(17, 31, 15, 37, tone(kRed, 4), 2);
        c.line(22, 31, 24, 37, tone(kRed, 4), 2);
        c.rect(15, 24, 25, 25, kPlayerMid);
    }
    c.outline();
    return c.img;
}

// --- buildings --------------------------------------------------------------------

enum class Sign { None, Swords, Cross, Skull, Horseshoe, Club, Gear, Flask, Feather, Egg, Anchor, Log, Anvil, Ball, Drop, Star };

// A plaque over a door with the building's sign on it, 15 × 15 at (x, y).
void plaque(Canvas& c, int x, int y, Sign sign, bool human)
{
    // Sign::None returns before anything is drawn, so halls without a sign get no backing board
    // either.
    if (sign == Sign::None)
        return;
    // A 15 × 15 frame with a player-coloured field inset by one pixel; cx and cy mark its centre
    // pixel.
    c.rect(x, y, x + 14, y + 14, human ? tone(kEarth, 3) : grey(2));
    c.rect(x + 1, y + 1, x + 13, y + 13, human ? kPlayerMid : kPlayerDark);
    const int cx = x + 7, cy = y + 7;
    // The colour of most signs: gold on human plaques, white on others. Egg, Flask's bottle, Log,
    // Ball and Drop use their own colours.
    const std::uint8_t ink = human ? tone(kGold, 13) : grey(15);
    switch (sign) {
    case Sign::Swords:
        c.line(cx - 5, cy - 5, cx + 5, cy + 5, ink);
        c.line(cx + 5, cy - 5, cx - 5, cy + 5, ink);
        break;
    case Sign::Cross:
        c.rect(cx - 1, cy - 5, cx, cy + 5, ink);
        c.rect(cx - 4, cy - 2, cx + 3, cy - 1, ink);
        break;
    case Sign::Skull:
        c.ellipse(cx, cy - 1, 4.5, 4, ink);
        c.rect(cx - 2, cy + 2, cx + 2, cy + 4, ink);
        c.dot(cx - 2, cy - 1, grey(1));
        c.dot(cx + 2, cy - 1, grey(1));
        break;
    case Sign::Horseshoe:
        // A ring, kept where dx² + dy² > 0.35. Rows with dy ≥ 0.6 are cut away, which opens the
        // shoe at the bottom.
        c.ellipse(cx, cy, 5, 5, [&](double dx, double dy) { return dx * dx + dy * dy > 0.35 && dy < 0.6 ? ink : kNone; });
        break;
    case Sign::Club:
        c.line(cx - 4, cy + 5, cx + 2, cy - 2, ink, 2);
        c.ellipse(cx + 3, cy - 3, 3, 3, ink);
        break;
    case Sign::Gear:
        c.ellipse(cx, cy, 5.5, 5.5, [&](double dx, double dy) {
            const double a = std::atan2(dy, dx);
            const double r2 = dx * dx + dy * dy;
            // A hole for r² < 0.15 and a solid rim up to r² = 0.6. Beyond that, teeth are kept
            // where fmod(angle + 4, 0.9) < 0.45. The +4 keeps the angle positive for fmod, and the
            // 0.9-radian period gives about seven teeth, each half on, half off.
            return r2 < 0.15 ? kNone : (r2 < 0.6 || std::fmod(a + 4, 0.9) < 0.45) ? ink : kNone;
        });
        break;
    case Sign::Flask:
        c.rect(cx - 1, cy - 6, cx + 1, cy - 2, ink);
        c.ellipse(cx, cy + 2, 4.5, 4, tone(kGrass, 12));
        break;
    case Sign::Feather:
        c.line(cx - 4, cy + 5, cx + 4, cy - 5, ink);
        c.ellipse(cx + 1, cy - 1, 2, 5, ink);
        break;
    case Sign::Egg:
        c.ellipse(cx, cy, 4, 5.5, lit(kRed, 12, 5));
        break;
    case Sign::Anchor:
        c.rect(cx, cy - 5, cx, cy + 4, ink);
        c.rect(cx - 3, cy - 3, cx + 3, cy - 3, ink);
        c.line(cx - 5, cy + 1, cx, cy + 5, ink);
        c.line(cx + 5, cy + 1, cx, cy + 5, ink);
        break;
    case Sign::Log:
        c.ellipse(cx, cy, 5.5, 5.5, tone(kEarth, 11));
        c.ellipse(cx, cy, 3, 3, tone(kEarth, 8));
        c.dot(cx, cy, tone(kEarth, 5));
        break;
    case Sign::Anvil:
        c.rect(cx - 5, cy - 3, cx + 5, cy - 1, ink);
        c.rect(cx - 2, cy - 1, cx + 2, cy + 3, ink);
        c.rect(cx - 4, cy + 3, cx + 4, cy + 4, ink);
        break;
    case Sign::Ball:
        c.ellipse(cx, cy, 4.5, 4.5, litGrey(9, 1));
        break;
    case Sign::Drop:
        // A drop: a dark point rising to cy − 6 over a round base.
        c.gable(cx - 4, cx + 4, cy + 1, cx, cy - 6, [](int, int) { return grey(1); });
        c.ellipse(cx, cy + 2, 4, 3.5, grey(1));
        break;
    case Sign::Star:
        c.line(cx, cy - 6, cx, cy + 6, ink);
        c.line(cx - 6, cy, cx + 6, cy, ink);
        c.line(cx - 4, cy - 4, cx + 4, cy + 4, ink);
        c.line(cx + 4, cy - 4, cx - 4, cy + 4, ink);
        break;
    case Sign::None:
        break;
    }
}

// A hall of side tiles: the humans' plaster, timber and red tiles on a
// stone footing, the orcs' logs under dark thatch and bone; its sign over
// the door, and towers at the corners for the strongholds.
IndexedImage hall(int tiles, bool human, Sign sign, int towers = 0)
{
    // Cell of tiles × 32 pixels. With tiles = 3, s = 96 gives m = 6, foot = 78, eaves = 43 and
    // ridge = 16; every other measure below scales from these.
    const int s = tiles * kTile;
    Canvas c(s, s);
    const int m = s / 16;
    const int foot = s - m - s / 8;
    const int eaves = s * 9 / 20;
    const int ridge = s / 6;
    // The stone footing fills from the foot down to the bottom margin.
    stones(c, m, foot, s - m - 1, s - m - 1, human ? 11 : 8);
    for (int y = eaves; y < foot; ++y)
        for (int x = m + 3; x <= s - m - 4; ++x) {
            if (human) {
                // Timber beams fall every 16 pixels across, along the top wall row and along the
                // row halfway to the foot. The plaster between them is lighter on the left half.
                const bool beam = (x - m) % 16 == 3 || y == eaves || y == (eaves + foot) / 2;
                c.dot(x, y, beam ? tone(kEarth, 3) : tone(kSkin, x < s / 2 ? 13 : 11));
            } else {
                // Orc walls are vertical logs in a 7-pixel cycle: a dark seam, light, mid, then a
                // dark edge.
                const int log = x % 7;
                c.dot(x, y, tone(kEarth, log == 0 ? 1 : log < 3 ? 7 : log == 6 ? 3 : 5));
            }
        }
    // Windows and the door.
    const int door = std::max(8, s / 7);
    // Two windows, each door/2 square, set symmetrically near the ends of the wall; only halls
    // over two tiles get them.
    for (const int x : {m + 8, s - m - 8 - door / 2})
        if (tiles > 2) {
            c.rect(x, eaves + 5, x + door / 2, eaves + 5 + door / 2, tone(kEarth, 2));
            c.rect(x + 1, eaves + 6, x + door / 2 - 1, eaves + 4 + door / 2, human ? tone(kGold, 11) : tone(kOrange, 8));
        }
    // The door frame has an arched top from the ellipse; the panel inside is inset 2 pixels.
    c.rect(s / 2 - door / 2, foot - door - 2, s / 2 + door / 2, foot, tone(kEarth, 2));
    c.ellipse(s / 2.0, foot - door - 2, door / 2.0 + 0.5, door / 2.5, tone(kEarth, 2));
    c.rect(s / 2 - door / 2 + 2, foot - door, s / 2 + door / 2 - 2, foot, human ? tone(kEarth, 6) : grey(1));
    // The roof.
    if (human)
        c.gable(m - 2, s - m + 1, eaves, s / 2.0, ridge, [&](int x, int y) {
            // Left half shade 9, right half 6; every fifth row from the ridge is 3 shades darker,
            // drawing tile courses.
            return tone(kRed, (x < s / 2 ? 9 : 6) - ((y - ridge) % 5 == 4 ? 3 : 0));
        });
    else {
        // The orc roof overhangs one pixel more each side. Where x + y is a multiple of 5 it is
        // darker, giving a thatch pattern.
        c.gable(m - 3, s - m + 2, eaves, s / 2.0, ridge, [&](int x, int y) { return tone(kRed, ((x + y) % 5 == 0 ? 2 : x < s / 2 ? 5 : 3)); });
        for (int x = m + 4; x <= s - m - 4; x += std::max(6, s / 10)) {
            // t is 0 at the centre and 1 at the eaves' edge, so y follows the roof slope. For s =
            // 96 and x = 10: t = 38/42 ≈ 0.90, y = 16 + 27·0.90 − 1 = 39, and a 4-pixel bone rises
            // to 35.
            const double t = std::abs(x - s / 2.0) / (s / 2.0 - m);
            const int y = static_cast<int>(ridge + (eaves - ridge) * t) - 1;
            c.line(x, y, x, y - std::max(3, s / 20), grey(14), 2);
        }
    }
    // Corner towers for the keeps and castles.
    for (int k = 0; k < towers; ++k) {
        const int tw = s / 6;
        // Even k goes on the left corner, odd k on the right. The first two are taller (top s/5),
        // and towers 3 and 4 are shorter (top s/3) and painted over the lower part of the first
        // pair.
        const int tx = k % 2 == 0 ? m : s - m - tw;
        const int top = k < 2 ? s / 5 : s / 3;
        if (human)
            stones(c, tx, top, tx + tw, foot, 13);
        else
            for (int y = top; y <= foot; ++y)
                for (int x = tx; x <= tx + tw; ++x)
                    c.dot(x, y, tone(kEarth, x % 5 == 0 ? 2 : 6));
        // Each tower has a pointed cap overhanging 2 pixels each side and tw pixels tall, in
        // player colours for humans and dark red for orcs, plus a window slit below it.
        c.gable(tx - 2, tx + tw + 2, top, tx + tw / 2.0, top - tw, [&](int x, int) {
            return human ? (x < tx + tw / 2 ? kPlayerLight : kPlayerDark) : (x < tx + tw / 2 ? tone(kRed, 4) : tone(kRed, 2));
        });
        c.rect(tx + tw / 2 - 1, top + 6, tx + tw / 2 + 1, top + 11, grey(1));
    }
    // Centred over the door: s/2 − 7 centres the 15-pixel plaque. It sits 17 rows above the eaves
    // but no higher than 4 below the ridge; for s = 96, max(20, 26) = 26.
    plaque(c, s / 2 - 7, std::max(ridge + 4, eaves - 17), sign, human);
    // Halls of three or more tiles get a banner at each end of the wall above the eaves.
    if (tiles >= 3) {
        banner(c, m + 2, eaves - 22, 10);
        banner(c, s - m - 12, eaves - 22, 10);
    }
    c.outline();
    return c.img;
}

// A tall tower on a 2 × 2 footing: a lookout, a guard tower with a
// spire, or a cannon tower with its gun over the parapet.
IndexedImage tower(bool human, int level)
{
    // level 0 paints a scout platform with a pitched roof, 1 paints a crenellated top with a
    // spire, and 2 paints crenellations with a gun pointing right. Human towers are stone; others
    // are logs with slanted braces and tusks.
    const int s = 2 * kTile;
    Canvas c(s, s);
    stones(c, 6, 52, 57, 61, human ? 10 : 7);
    if (human) {
        stones(c, 18, 14 + level * 0, 45, 52, 13);
    } else {
        for (int y = 14; y <= 52; ++y)
            for (int x = 18; x <= 45; ++x)
                c.dot(x, y, tone(kEarth, x % 6 == 0 ? 2 : x < 32 ? 7 : 5));
        c.line(16, 52, 22, 14, tone(kEarth, 3), 2);
        c.line(47, 52, 41, 14, tone(kEarth, 3), 2);
    }
    c.rect(29, 26, 34, 34, grey(1));
    c.rect(28, 40, 35, 52, tone(kEarth, 3));
    if (level == 0) {
        c.rect(14, 10, 49, 14, human ? tone(kEarth, 8) : tone(kEarth, 4));
        c.rect(16, 2, 17, 10, tone(kEarth, 5));
        c.rect(46, 2, 47, 10, tone(kEarth, 5));
        c.gable(12, 51, 3, 31.5, 0, [](int, int) { return kPlayerMid; });
    } else if (level == 1) {
        // Six merlons, 4 pixels wide every 6 pixels, from x = 16 to 46.
        for (int x = 16; x <= 46; x += 6)
            c.rect(x, 9, x + 3, 13, human ? grey(12) : grey(6));
        c.gable(18, 45, 10, 31.5, 0, [](int x, int) { return x < 32 ? kPlayerLight : kPlayerDark; });
    } else {
        for (int x = 16; x <= 46; x += 6)
            c.rect(x, 9, x + 3, 13, human ? grey(12) : grey(6));
        c.rect(22, 4, 42, 9, grey(4));
        c.rect(40, 5, 54, 8, grey(3));
        c.rect(22, 4, 42, 5, kPlayerMid);
        c.rect(18, 17, 45, 19, kPlayerMid);   // the owner's band, which snow on the gun leaves showing
    }
    // Tusks at both top corners, slanting 4 pixels outward.
    if (!human)
        for (const int x : {16, 46})
            c.line(x, 14, x + (x < 32 ? -4 : 4), 6, grey(14), 2);
    c.outline();
    return c.img;
}

// A 96-pixel mage building: a human stone tower with a blue spire and star plaque, or an orc mound
// with a red roof, skull plaque and green orb. Both get the same door and banner.
IndexedImage mageTower(bool human)
{
    const int s = 3 * kTile;
    Canvas c(s, s);
    stones(c, 10, 80, 85, 89, human ? 11 : 7);
    if (human) {
        stones(c, 30, 26, 65, 80, 14);
        c.gable(24, 71, 26, 47.5, 0, [](int x, int y) { return (x + y) % 7 == 0 ? tone(kSky, 6) : x < 48 ? tone(kBlue, 11) : tone(kBlue, 7); });
        plaque(c, 41, 38, Sign::Star, true);
    } else {
        c.ellipse(47.5, 56, 28, 26, lit(kEarth, 7, 2));
        c.gable(26, 69, 40, 47.5, 4, [](int x, int) { return x < 48 ? tone(kRed, 5) : tone(kRed, 3); });
        plaque(c, 41, 46, Sign::Skull, false);
        c.ellipse(47.5, 6, 4, 4, lit(kGrass, 14, 8));
    }
    c.rect(43, 66, 52, 80, tone(kEarth, 2));
    banner(c, 14, 44, 10);
    c.outline();
    return c.img;
}

// --- special places -------------------------------------------------------------------

IndexedImage startMarker(bool human)
{
    // A 32-pixel flag on a pole over a shadow. The human flag bears a gold cross; the orc flag a
    // white disc.
    Canvas c(kTile, kTile);
    c.ellipse(16, 27, 9, 3.5, litGrey(12, 6));
    c.rect(10, 3, 11, 27, human ? tone(kEarth, 8) : grey(3));
    for (int x = 12; x <= 25; ++x)
        for (int y = 4; y <= 14 - (x > 21 ? (x - 21) : 0) / 2; ++y)
            c.dot(x, y, y < 7 ? kPlayerLight : x < 18 ? kPlayerMid : kPlayerDark);
    if (human) {
        c.rect(16, 7, 17, 12, tone(kGold, 13));
        c.rect(14, 9, 19, 9, tone(kGold, 13));
    } else {
        c.ellipse(17.5, 9, 2.5, 2.5, grey(15));
    }
    c.outline();
    return c.img;
}

IndexedImage circleOfPower()
{
    const int s = 2 * kTile;
    Canvas c(s, s);
    // Rings by normalised radius: r > 0.92 dark rim, 0.82–0.92 pale stone, 0.7–0.82 bright glow.
    // Inside, the blue darkens outward: shade 9 at the centre, about 4 at r = 0.7, and 2 lighter
    // on the left.
    c.ellipse(32, 36, 28, 20, [](double dx, double dy) {
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r > 0.82)
            return grey(r > 0.92 ? 6 : 11);
        if (r > 0.7)
            return tone(kSky, 14);
        return tone(kBlue, static_cast<int>(9 - 6 * r + (dx < 0 ? 2 : 0)));
    });
    // Eight studs at 45° steps, placed on a smaller ellipse with radii 25 and 18, so they sit
    // inside the pale ring.
    for (int i = 0; i < 8; ++i) {
        const double a = i * 3.14159265 / 4;
        c.rect(static_cast<int>(32 + 25 * std::cos(a)) - 1, static_cast<int>(36 + 18 * std::sin(a)) - 1,
            static_cast<int>(32 + 25 * std::cos(a)) + 1, static_cast<int>(36 + 18 * std::sin(a)) + 1, tone(kSky, 15));
    }
    c.outline();
    return c.img;
}

IndexedImage darkPortal()
{
    // A 128-pixel gate: a stone floor, a violet storm, then two pillars and a lintel over its
    // edges, horns out to the top corners and a skull with red eyes.
    const int s = 4 * kTile;
    Canvas c(s, s);
    stones(c, 4, 108, 123, 123, 7);
    // Two great pillars, a horned lintel and the violet storm between.
    c.ellipse(64, 66, 38, 44, [](double dx, double dy) {
        const double a = std::atan2(dy, dx);
        const double r = std::sqrt(dx * dx + dy * dy);
        // The shade fades with the radius and swirls with sin(3·angle + 9·r), giving three
        // twisting arms.
        return tone(kViolet, static_cast<int>(4 + 8 * (1 - r) + 3 * std::sin(a * 3 + r * 9)));
    });
    stones(c, 10, 20, 28, 108, 9);
    stones(c, 99, 20, 117, 108, 8);
    stones(c, 6, 8, 121, 22, 10);
    c.line(8, 10, 0, 0, grey(14), 3);
    c.line(118, 10, 126, 0, grey(14), 3);
    c.ellipse(64, 14, 8, 6, litGrey(15, 9));
    c.dot(61, 13, tone(kRed, 12));
    c.dot(67, 13, tone(kRed, 12));
    c.outline();
    return c.img;
}

IndexedImage runestone()
{
    const int s = 2 * kTile;
    Canvas c(s, s);
    c.ellipse(32, 54, 22, 7, lit(kEarth, 9, 4));
    // A pointed stone top over a slab, lighter on its left half, with a bright rune carved in it.
    c.gable(18, 46, 54, 32, 4, [](int x, int) { return grey(x < 32 ? 13 : 9); });
    c.rect(20, 20, 44, 54, grey(11));
    c.rect(20, 20, 31, 54, grey(13));
    c.line(28, 24, 36, 36, tone(kSky, 15), 2);
    c.line(36, 24, 28, 36, tone(kSky, 15), 2);
    c.rect(31, 38, 33, 48, tone(kSky, 13));
    c.outline();
    return c.img;
}

IndexedImage wall()
{
    // Stones over most of the tile with four 5-pixel merlons every 8 pixels. Unlike the other
    // drawings it makes no outline call.
    Canvas c(kTile, kTile);
    stones(c, 0, 6, 31, 31, 12);
    for (int x = 0; x < 32; x += 8)
        stones(c, x, 1, x + 4, 6, 14);
    return c.img;
}

// Snow on every upward face: the top pixel of each column of a shape turns
// white, the one below it pale.
IndexedImage snowy(IndexedImage picture)
{
    // Every test reads this untouched copy, so each decision depends only on the original shape,
    // not on snow already painted.
    const IndexedImage before = picture;
    // Starts at row 1, since each test looks one row up; pixels in row 0 never get snow.
    for (int y = 1; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t above = before.at(x, y - 1);
            const std::uint8_t here = before.at(x, y);
            // A pixel gets snow only if it is part of the shape (not kNone, not kOutline) and the
            // pixel above it is empty or outline. So a column with outline at row 10 and body at
            // row 11 turns row 11 white.
            if (here == kNone || here == kOutline || !(above == kNone || above == kOutline))
                continue;
            picture.at(x, y) = grey(15);
            // The pixel under the white one turns pale only if it is also part of the shape.
            if (y + 1 < picture.height && before.at(x, y + 1) != kNone && before.at(x, y + 1) != kOutline)
                picture.at(x, y + 1) = grey(13);
        }
    return picture;
}

// --- the roster --------------------------------------------------------------------

struct Look {
    // Side of the square sprite in pixels.
    int cell;
    // Called anew for every era copy, so each copy is drawn fresh.
    std::function<IndexedImage()> draw;
    const char* name;
};

Figure humanFigure(Weapon w, Head h, bool shield = false)
{
    // playerCoat is true, so the red coat only shows when a caller clears it, as the archer does.
    return {kSkin, 12, kRed, true, h, w, 1.0, false, shield};
}
Figure orcFigure(Weapon w, Head h, double scale = 1.0)
{
    // Leaves robe, shield and cape at their defaults; the earth coat goes unused while playerCoat
    // stays true.
    return {kGrass, 11, kEarth, true, h, w, scale};
}

const std::map<int, Look>& looks()
{
    // Keyed by each row's summer entry; built once, on the first call. The lambdas copy a factory
    // Figure and change single fields before drawing.
    static const std::map<int, Look> table = {
        {33, {kPerson, [] { Figure f = humanFigure(Weapon::Hammer, Head::Beard); f.scale = 0.8; return person(f); }, "Dwarven demolition squad"}},
        {34, {kPerson, [] { Figure f = orcFigure(Weapon::Bomb, Head::Bare, 0.8); f.skin = kGold; return person(f); }, "Goblin sappers"}},
        {35, {kLarge, [] { return wingedBeast(kGold, true, false); }, "Gryphon rider"}},
        {36, {kLarge, [] { return wingedBeast(kRed, false, false); }, "Dragon"}},
        {37, {kPerson, [] { return eye(); }, "Eye of Kilrogg"}},
        {38, {kPerson, [] { return flyingMachine(); }, "Gnomish flying machine"}},
        {41, {kLarge, [] { return vessel(Vessel::Battleship, true); }, "Battleship"}},
        {42, {kLarge, [] { return vessel(Vessel::Battleship, false); }, "Juggernaught"}},
        {43, {kLarge, [] { return vessel(Vessel::Submarine, true); }, "Gnomish submarine"}},
        {44, {kLarge, [] { return vessel(Vessel::Turtle, false); }, "Giant turtle"}},
        {49, {kPerson, [] { return siegeEngine(false); }, "Ballista"}},
        {50, {kPerson, [] { return siegeEngine(true); }, "Catapult"}},
        {51, {kLarge, [] { return horseman(false); }, "Knight and paladin"}},
        {52, {kPerson, [] { Figure f = orcFigure(Weapon::Hammer, Head::TwoHeads, 1.2); f.skin = kSkin; f.skinLight = 10; return person(f); }, "Ogre and ogre-mage"}},
        {53, {kPerson, [] { Figure f = humanFigure(Weapon::Bow, Head::Hood); f.coat = kForest; f.playerCoat = false; f.cape = true; return person(f); }, "Elven archer and ranger"}},
        {54, {kPerson, [] { Figure f = orcFigure(Weapon::Axe, Head::Bare, 0.95); f.skin = kForest; f.skinLight = 12; return person(f); }, "Troll axethrower and berserker"}},
        {55, {kPerson, [] { Figure f = humanFigure(Weapon::Staff, Head::Hood); f.robe = true; return person(f); }, "Mage"}},
        {58, {kLarge, [] { return horseman(true); }, "Death knight"}},
        {59, {kLarge, [] { return vessel(Vessel::Tanker, true); }, "Human oil tanker"}},
        {60, {kLarge, [] { return vessel(Vessel::Tanker, false); }, "Orc oil tanker"}},
        {61, {kLarge, [] { return vessel(Vessel::Destroyer, true); }, "Elven destroyer"}},
        {62, {kLarge, [] { return vessel(Vessel::Destroyer, false); }, "Troll destroyer"}},
        {63, {kPerson, [] { return zeppelin(); }, "Goblin zeppelin"}},
        {69, {kPerson, [] { return demon(true); }, "Skeleton"}},
        {70, {kPerson, [] { return demon(false); }, "Daemon"}},
        {80, {2 * kTile, [] { return tower(true, 1); }, "Human guard tower"}},
        {81, {2 * kTile, [] { return tower(false, 1); }, "Orc guard tower"}},
        {82, {2 * kTile, [] { return tower(true, 2); }, "Human cannon tower"}},
        {83, {2 * kTile, [] { return tower(false, 2); }, "Orc cannon tower"}},
        {84, {3 * kTile, [] { return mageTower(true); }, "Mage tower"}},
        {85, {3 * kTile, [] { return mageTower(false); }, "Temple of the damned"}},
        {86, {4 * kTile, [] { return hall(4, true, Sign::None, 2); }, "Keep"}},
        {87, {4 * kTile, [] { return hall(4, false, Sign::None, 2); }, "Stronghold"}},
        {88, {3 * kTile, [] { return hall(3, true, Sign::Feather); }, "Gryphon aviary"}},
        {89, {3 * kTile, [] { return hall(3, false, Sign::Egg); }, "Dragon roost"}},
        {90, {3 * kTile, [] { return hall(3, true, Sign::Gear); }, "Gnomish inventor"}},
        {91, {3 * kTile, [] { return hall(3, false, Sign::Flask); }, "Goblin alchemist"}},
        {94, {3 * kTile, [] { return hall(3, true, Sign::Swords); }, "Human barracks"}},
        {95, {3 * kTile, [] { return hall(3, false, Sign::Swords); }, "Orc barracks"}},
        {96, {3 * kTile, [] { return hall(3, true, Sign::Cross); }, "Church"}},
        {97, {3 * kTile, [] { return hall(3, false, Sign::Skull); }, "Altar of storms"}},
        {98, {2 * kTile, [] { return tower(true, 0); }, "Human scout tower"}},
        {99, {2 * kTile, [] { return tower(false, 0); }, "Orc scout tower"}},
        {102, {3 * kTile, [] { return hall(3, true, Sign::Log); }, "Elven lumber mill"}},
        {103, {3 * kTile, [] { return hall(3, false, Sign::Log); }, "Troll lumber mill"}},
        {104, {3 * kTile, [] { return hall(3, true, Sign::Horseshoe); }, "Stables"}},
        {105, {3 * kTile, [] { return hall(3, false, Sign::Club); }, "Ogre mound"}},
        {106, {3 * kTile, [] { return hall(3, true, Sign::Anvil); }, "Human blacksmith"}},
        {107, {3 * kTile, [] { return hall(3, false, Sign::Anvil); }, "Orc blacksmith"}},
        {108, {3 * kTile, [] { return hall(3, true, Sign::Anchor); }, "Human shipyard"}},
        {109, {3 * kTile, [] { return hall(3, false, Sign::Anchor); }, "Orc shipyard"}},
        {110, {3 * kTile, [] { return hall(3, true, Sign::Ball); }, "Human foundry"}},
        {111, {3 * kTile, [] { return hall(3, false, Sign::Ball); }, "Orc foundry"}},
        {112, {3 * kTile, [] { return hall(3, true, Sign::Drop); }, "Human refinery"}},
        {113, {3 * kTile, [] { return hall(3, false, Sign::Drop); }, "Orc refinery"}},
        {116, {4 * kTile, [] { return hall(4, true, Sign::None, 4); }, "Castle"}},
        {117, {4 * kTile, [] { return hall(4, false, Sign::None, 4); }, "Fortress"}},
        {164, {kTile, [] { return startMarker(true); }, "Human start location"}},
        {165, {kTile, [] { return startMarker(false); }, "Orc start location"}},
        {166, {2 * kTile, [] { return circleOfPower(); }, "Circle of power"}},
        {167, {4 * kTile, [] { return darkPortal(); }, "Dark portal"}},
        {168, {kTile, [] { return wall(); }, "Wall"}},
        {181, {2 * kTile, [] { return runestone(); }, "Runestone"}},
    };
    return table;
}

// Types, footprints and their sprites on summer, winter, wasteland (swamp
// takes summer's).
struct Row {
    // side is the footprint in tiles. The three entries name the sprite for summer, winter and
    // wasteland, and equal the summer one where the era has no change.
    int type, side, summer, winter, wasteland;
};
// For example, {76, 3, 102, 144, 175} is a 3-tile type whose summer sprite 102 is reused as a
// snowy 144 and a renamed wasteland 175. Some entries serve several types: 51 is used by types 6,
// 12, 44, 50 and 52.
constexpr Row kRows[] = {
    {4, 1, 49, 49, 49}, {5, 1, 50, 50, 50}, {6, 1, 51, 51, 51}, {7, 1, 52, 52, 52}, {8, 1, 53, 53, 53},
    {9, 1, 54, 54, 54}, {10, 1, 55, 55, 55}, {11, 1, 58, 58, 58}, {12, 1, 51, 51, 51}, {13, 1, 52, 52, 52},
    {14, 1, 33, 33, 33}, {15, 1, 34, 34, 34}, {16, 1, 47, 47, 47}, {17, 1, 48, 48, 48}, {18, 1, 53, 53, 53},
    {19, 1, 54, 54, 54}, {20, 1, 53, 53, 53}, {21, 1, 58, 58, 58}, {22, 1, 35, 35, 35}, {23, 1, 52, 52, 52},
    {24, 1, 55, 55, 55}, {25, 1, 46, 46, 46}, {26, 1, 59, 59, 59}, {27, 1, 60, 60, 60}, {30, 1, 61, 61, 61},
    {31, 1, 62, 62, 62}, {32, 1, 41, 41, 41}, {33, 1, 42, 42, 42}, {35, 1, 36, 36, 36}, {38, 1, 43, 43, 182},
    {39, 1, 44, 44, 183}, {40, 1, 38, 38, 38}, {41, 1, 63, 63, 63}, {42, 1, 35, 35, 35}, {43, 1, 36, 36, 36},
    {44, 1, 51, 51, 51}, {45, 1, 37, 37, 37}, {46, 1, 45, 45, 45}, {47, 1, 46, 46, 46}, {49, 1, 52, 52, 52},
    {50, 1, 51, 51, 51}, {51, 1, 58, 58, 58}, {52, 1, 51, 51, 51}, {53, 1, 54, 54, 54}, {55, 1, 69, 69, 69},
    {56, 1, 70, 70, 70},
    {60, 3, 94, 136, 94}, {61, 3, 95, 137, 95}, {62, 3, 96, 138, 96}, {63, 3, 97, 139, 97}, {64, 2, 98, 140, 98},
    {65, 2, 99, 141, 99}, {66, 3, 104, 146, 104}, {67, 3, 105, 147, 105}, {68, 3, 90, 132, 90},
    {69, 3, 91, 133, 91}, {70, 3, 88, 130, 88}, {71, 3, 89, 131, 89}, {72, 3, 108, 150, 108},
    {73, 3, 109, 151, 109}, {76, 3, 102, 144, 175}, {77, 3, 103, 145, 176}, {78, 3, 110, 152, 110},
    {79, 3, 111, 153, 111}, {80, 3, 84, 160, 84}, {81, 3, 85, 161, 85}, {82, 3, 106, 148, 106},
    {83, 3, 107, 149, 107}, {84, 3, 112, 154, 112}, {85, 3, 113, 155, 113}, {88, 4, 86, 128, 86},
    {89, 4, 87, 129, 87}, {90, 4, 116, 158, 116}, {91, 4, 117, 159, 117}, {94, 1, 164, 164, 164},
    {95, 1, 165, 165, 165}, {96, 2, 80, 169, 80}, {97, 2, 81, 170, 81}, {98, 2, 82, 171, 82},
    {99, 2, 83, 172, 83}, {100, 2, 166, 166, 166}, {101, 4, 167, 184, 185}, {102, 2, 181, 186, 181},
    {103, 1, 168, 273, 274}, {104, 1, 168, 273, 274},
};

// The standard entries the demo's first units already fill.
bool drawnElsewhere(int entry)
{
    // These are exactly the entries 45–48 that kRows uses and looks() lacks, so skipping them
    // keeps looks().at from throwing.
    return entry == 45 || entry == 46 || entry == 47 || entry == 48;
}

} // namespace

const std::vector<RosterType>& rosterTypes()
{
    // Built once by the immediately invoked lambda, in kRows order.
    static const std::vector<RosterType> types = [] {
        std::vector<RosterType> out;
        for (const Row& r : kRows)
            out.push_back({r.type, r.side, {r.summer, r.winter, r.wasteland, r.summer}});
        return out;
    }();
    return types;
}

std::vector<RosterSprite> rosterSprites()
{
    // Keyed by entry, which both removes duplicates and returns the sprites in ascending entry
    // order.
    std::map<int, RosterSprite> byEntry;
    for (const Row& r : kRows) {
        if (drawnElsewhere(r.summer))
            continue;
        // at throws std::out_of_range for any summer entry missing from looks().
        const Look& look = looks().at(r.summer);
        const auto add = [&](int entry, int era) {
            // The first row to claim an entry decides its image and era; later rows sharing that
            // entry add nothing.
            if (byEntry.count(entry))
                return;
            IndexedImage frame = look.draw();
            std::string name = look.name;
            if (era == kWinter) {
                frame = snowy(std::move(frame));
                name += ", in snow";
            } else if (era == kWasteland) {
                name += ", wasteland";
            }
            byEntry.emplace(entry, RosterSprite{entry, era, look.cell, std::move(frame), std::move(name)});
        };
        add(r.summer, kSummer);
        // An era whose entry equals summer's is skipped, so {4, 1, 49, 49, 49} yields only sprite
        // 49.
        if (r.winter != r.summer)
            add(r.winter, kWinter);
        if (r.wasteland != r.summer)
            add(r.wasteland, kWasteland);
    }
    std::vector<RosterSprite> out;
    // Moves each sprite out of the local map, which is dropped on return.
    for (auto& [entry, sprite] : byEntry)
        out.push_back(std::move(sprite));
    return out;
}

} // namespace quarvane::demo
