/*
 * Draws every icon in code rather than loading image files. Each IconId has a drawing function
 * that paints on a 32-unit grid, using one shared palette and a few path helpers. render scales a
 * drawing into a transparent image of the requested size. DrawnIconEngine gives QIcon a freshly
 * rendered pixmap for each size and mode, greyed and faded when disabled. quarvaneIcon wraps a new
 * engine in a QIcon.
 */
#include "ui/common/Icons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <string_view>
#include <utility>

namespace quarvane::ui {

namespace {

// Every icon is drawn on this grid and scaled to the size asked for.
constexpr qreal kGrid = 32.0;
constexpr qreal kStroke = 2.0;        // outlines and line glyphs
constexpr qreal kBoldStroke = 3.0;    // arrows and glyphs that have to read at 16 px
// Each pixel's alpha is multiplied by this in disabled(), so a fully opaque pixel keeps alpha
// round(255 × 0.45) = 115.
constexpr qreal kDisabledOpacity = 0.45;
// Only the sizes availableSizes reports; render itself draws any size exactly.
constexpr std::array<int, 4> kSizes = {16, 24, 32, 48};

// One palette for all icons.
const QColor kInk(0x37, 0x47, 0x4F);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kGrey(0x90, 0xA4, 0xAE);
const QColor kSlate(0x60, 0x7D, 0x8B);
const QColor kBlue(0x1E, 0x88, 0xE5);
const QColor kBlueLight(0x90, 0xCA, 0xF9);
const QColor kGreen(0x43, 0xA0, 0x47);
const QColor kGreenLight(0x81, 0xC7, 0x84);
const QColor kAmber(0xFF, 0xB3, 0x00);
const QColor kAmberLight(0xFF, 0xE0, 0x82);
const QColor kRed(0xE5, 0x39, 0x35);
const QColor kRedDark(0xB7, 0x1C, 0x1C);
const QColor kPurple(0x8E, 0x24, 0xAA);
const QColor kBrown(0x8D, 0x6E, 0x63);
const QColor kBrownLight(0xA1, 0x88, 0x7F);
const QColor kBrownDark(0x5D, 0x40, 0x37);
const QColor kCarton(0xD7, 0xA8, 0x6E);
const QColor kCartonDark(0xB0, 0x84, 0x50);
const QColor kSkin(0xFF, 0xCC, 0x80);
const QColor kSand(0xF0, 0xD8, 0x9A);

// Round caps and joins keep line ends and corners soft after scaling. Widths are in grid units, so
// a 2-unit stroke is 1 pixel at 16 px and 3 pixels at 48 px.
QPen line(const QColor& colour, qreal width = kStroke)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Fills shape with fill and outlines it in outline.
void shape(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& outline = kInk)
{
    p.setPen(line(outline));
    p.setBrush(fill);
    p.drawPath(path);
}

// With no pen, the fill ends exactly at the path's edge. It is used where an outline is stroked
// separately afterwards, or not at all.
void fillOnly(QPainter& p, const QPainterPath& path, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
}

// The brush is cleared so an open path, such as a line or an arrow head, is not filled between its
// end points.
void stroke(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width = kStroke)
{
    p.setPen(line(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

QPainterPath rounded(qreal x, qreal y, qreal w, qreal h, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    return path;
}

// The first point is dereferenced unconditionally, so the list needs at least one point.
// closed=false leaves an open polyline, which the line and arrow glyphs rely on.
QPainterPath polygon(std::initializer_list<QPointF> points, bool closed = true)
{
    QPainterPath path;
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
    if (closed)
        path.closeSubpath();
    return path;
}

QPainterPath ellipse(QPointF centre, qreal rx, qreal ry)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

// The fills come first and the outlines of lid and body afterwards, so the two amber bands painted
// over the fills do not cover those outlines. The lock plate and its keyhole go on top last.
void drawApp(QPainter& p)
{
    // A treasure chest: the archive holds the game's riches.
    const QPainterPath lid = rounded(4, 6, 24, 10, 4);
    const QPainterPath body = rounded(4, 14, 24, 14, 2);
    fillOnly(p, lid, kBrownLight);
    fillOnly(p, body, kBrown);
    fillOnly(p, rounded(8, 6, 3, 22, 0), kAmber);
    fillOnly(p, rounded(21, 6, 3, 22, 0), kAmber);
    stroke(p, lid, kInk);
    stroke(p, body, kInk);
    shape(p, rounded(13, 11, 6, 7, 1.5), kAmber);
    fillOnly(p, ellipse({16, 14.5}, 1.2, 1.2), kInk);
}

void drawOpen(QPainter& p)
{
    // The back of the folder is drawn first, then the lighter front flap slants over it; both end
    // on the bottom edge at y 26.
    shape(p, polygon({{3, 7}, {12, 7}, {15, 10}, {27, 10}, {27, 26}, {3, 26}}), kAmber);
    shape(p, polygon({{7, 14}, {30, 14}, {26, 26}, {3, 26}}), kAmberLight);
}

void drawCarton(QPainter& p)
{
    // This box is shared by Extract and Import; the darker strip along its top is the opening.
    shape(p, rounded(5, 16, 22, 12, 1.5), kCarton);
    fillOnly(p, rounded(6, 17, 20, 3, 0), kCartonDark);
}

void drawExtract(QPainter& p)
{
    // The carton is drawn first so the green upward arrow lies over it, leaving the box.
    drawCarton(p);
    stroke(p, polygon({{16, 22}, {16, 4}}, false), kGreen, kBoldStroke);
    stroke(p, polygon({{10, 10}, {16, 4}, {22, 10}}, false), kGreen, kBoldStroke);
}

void drawImport(QPainter& p)
{
    // The same carton, with a blue arrow pointing down into it.
    drawCarton(p);
    stroke(p, polygon({{16, 3}, {16, 21}}, false), kBlue, kBoldStroke);
    stroke(p, polygon({{10, 15}, {16, 21}, {22, 15}}, false), kBlue, kBoldStroke);
}

void drawView(QPainter& p)
{
    const QPainterPath frame = rounded(3, 6, 26, 20, 2.5);
    fillOnly(p, frame, kBlueLight);
    p.save();
    // The sun and hills are clipped to the frame so they cannot spill past its rounded corners.
    // The outline is stroked after restore() so the clip does not cut it in half.
    p.setClipPath(frame);
    fillOnly(p, ellipse({21, 12}, 3, 3), kAmber);
    fillOnly(p, polygon({{3, 24}, {11, 14}, {17, 21}, {21, 17}, {30, 26}, {30, 27}, {3, 27}}), kGreen);
    p.restore();
    stroke(p, frame, kInk);
}

void drawDump(QPainter& p)
{
    shape(p, rounded(5, 3, 22, 26, 2), kPaper);
    stroke(p, ellipse({11.5, 10.5}, 2.5, 4), kBlue);
    stroke(p, polygon({{16, 7.5}, {21, 13.5}}, false), kBlue);
    stroke(p, polygon({{21, 7.5}, {16, 13.5}}, false), kBlue);
    // Two rows of three grey cells sit below the blue glyphs.
    for (const qreal y : {18.0, 23.0})
        for (const qreal x : {9.0, 14.5, 20.0})
            fillOnly(p, rounded(x, y, 3.5, 2.5, 0.8), kGrey);
}

void drawSound(QPainter& p)
{
    shape(p, polygon({{4, 12}, {9, 12}, {16, 6}, {16, 26}, {9, 20}, {4, 20}}), kSlate);
    p.setPen(line(kBlue));
    p.setBrush(Qt::NoBrush);
    constexpr int kDegrees = 16;   // QPainter angles are in 1/16 degree
    // Each arc starts at -50 degrees and sweeps 100 degrees counter-clockwise, spanning 50 degrees
    // either side of the rightward direction. The second bounding square is twice the side of the
    // first.
    p.drawArc(QRectF(14, 11, 10, 10), -50 * kDegrees, 100 * kDegrees);
    p.drawArc(QRectF(10, 6, 20, 20), -50 * kDegrees, 100 * kDegrees);
}

void drawStrings(QPainter& p)
{
    stroke(p, polygon({{4, 19}, {9.5, 5}, {15, 19}}, false), kInk);
    stroke(p, polygon({{6.5, 14}, {12.5, 14}}, false), kInk);
    stroke(p, ellipse({20.5, 15}, 3.5, 4), kInk);
    stroke(p, polygon({{24, 10}, {24, 19}}, false), kInk);
    stroke(p, polygon({{4, 24}, {28, 24}}, false), kBlue);
    stroke(p, polygon({{4, 28}, {20, 28}}, false), kBlue);
}

void drawDelete(QPainter& p)
{
    // The handle and rim are open strokes and the can is a filled shape, all outlined in the same
    // dark red. The three white ribs are drawn last, over the body.
    stroke(p, polygon({{12, 8}, {12, 4.5}, {20, 4.5}, {20, 8}}, false), kRedDark);
    stroke(p, polygon({{5, 8}, {27, 8}}, false), kRedDark);
    shape(p, polygon({{8, 11}, {24, 11}, {22.5, 28}, {9.5, 28}}), kRed, kRedDark);
    for (const qreal x : {12.5, 16.0, 19.5})
        stroke(p, polygon({{x, 15}, {x, 24}}, false), kPaper, 1.5);
}

void drawAnim(QPainter& p)
{
    // The dark strip comes first. Then two columns of white sprocket holes at y 5 to 25 in steps
    // of 5, then two light frames, each with its ball.
    fillOnly(p, rounded(5, 3, 22, 26, 2), kInk);
    for (const qreal y : {5.0, 10.0, 15.0, 20.0, 25.0}) {
        fillOnly(p, rounded(7, y, 2.5, 2.5, 0.5), kPaper);
        fillOnly(p, rounded(22.5, y, 2.5, 2.5, 0.5), kPaper);
    }
    fillOnly(p, rounded(11, 5.5, 10, 9.5, 1), kBlueLight);
    fillOnly(p, rounded(11, 17, 10, 9.5, 1), kBlueLight);
    // The ball has moved between the frames.
    fillOnly(p, ellipse({14, 10.5}, 2, 2), kAmber);
    fillOnly(p, ellipse({18, 21.5}, 2, 2), kAmber);
}

void drawPlayMidi(QPainter& p)
{
    // Two stems, a slanted beam joining their tops, and a filled note head at the foot of each.
    stroke(p, polygon({{13, 24}, {13, 9}}, false), kPurple);
    stroke(p, polygon({{25, 21}, {25, 6}}, false), kPurple);
    fillOnly(p, polygon({{12, 7.5}, {26, 4}, {26, 9}, {12, 12.5}}), kPurple);
    fillOnly(p, ellipse({9.5, 24}, 4, 3), kPurple);
    fillOnly(p, ellipse({21.5, 21}, 4, 3), kPurple);
}

void drawPudView(QPainter& p)
{
    const QPainterPath map = rounded(3, 5, 26, 22, 2.5);
    fillOnly(p, map, kGreenLight);
    p.save();
    p.setClipPath(map);
    QPainterPath river;
    river.moveTo(2, 21);
    // The river is one cubic curve from beyond the left edge to the right edge. The clip cuts its
    // 4-unit stroke off cleanly at the map's border.
    river.cubicTo(10, 14, 18, 26, 30, 13);
    stroke(p, river, kBlue, 4);
    for (const QPointF tree : {QPointF(8.5, 11), QPointF(13, 9.5), QPointF(22, 21.5)})
        fillOnly(p, ellipse(tree, 2.2, 2.2), kGreen);
    // White at alpha 150 lets the grid lines show the colours beneath them.
    QColor gridColour = kPaper;
    gridColour.setAlpha(150);
    for (const qreal at : {9.5, 16.0, 22.5})
        stroke(p, polygon({{at, 5}, {at, 27}}, false), gridColour, 1);
    for (const qreal at : {11.0, 16.0, 21.0})
        stroke(p, polygon({{3, at}, {29, at}}, false), gridColour, 1);
    p.restore();
    stroke(p, map, kInk);
}

void drawViewGfx(QPainter& p)
{
    // A little soldier in pixel art, as the game's sprites are.
    constexpr std::array<std::string_view, 8> kSprite = {
        "...hh...",
        "..hhhh..",
        "..ssss..",
        ".bbbbbb.",
        "sbbbbbbs",
        "..bbbb..",
        "..b..b..",
        ".ll..ll.",
    };
    // Eight cells of 3 units make the sprite 24 units wide and high, spanning 4 to 28 on the
    // 32-unit grid, which leaves a 4-unit margin on each side.
    constexpr qreal kCell = 3.0;
    constexpr qreal kOrigin = 4.0;
    // Each letter in kSprite picks its colour from this list. A dot matches none, so those cells
    // stay transparent.
    const std::array<std::pair<char, QColor>, 4> colours = {
        {{'h', kSlate}, {'s', kSkin}, {'b', kBlue}, {'l', kBrownDark}}};
    for (const auto& [key, colour] : colours) {
        // One path per colour, so neighbouring cells join without seams.
        QPainterPath cells;
        for (std::size_t y = 0; y < kSprite.size(); ++y)
            for (std::size_t x = 0; x < kSprite[y].size(); ++x)
                if (kSprite[y][x] == key)
                    cells.addRect(QRectF(kOrigin + kCell * static_cast<qreal>(x),
                        kOrigin + kCell * static_cast<qreal>(y), kCell, kCell));
        // simplified() merges the edges the touching squares share before filling.
        fillOnly(p, cells.simplified(), colour);
    }
}

void drawHelp(QPainter& p)
{
    // A blue disc carries a white question mark: two curves for the hook and a dot below.
    fillOnly(p, ellipse({16, 16}, 13.5, 13.5), kBlue);
    QPainterPath mark;
    mark.moveTo(11.5, 12.5);
    mark.cubicTo(11.5, 6.5, 20.5, 6.5, 20.5, 12);
    mark.cubicTo(20.5, 15.5, 16, 15.5, 16, 19.5);
    stroke(p, mark, kPaper, kBoldStroke);
    fillOnly(p, ellipse({16, 24.5}, 2, 2), kPaper);
}

void drawViewTerrain(QPainter& p)
{
    const QPainterPath area = rounded(4, 4, 24, 24, 2);
    p.save();
    // The four quarters (light green, light blue, sand, light green) are clipped to the rounded
    // square. The dividing lines and border are drawn after restore() so the clip does not cut
    // them.
    p.setClipPath(area);
    fillOnly(p, rounded(4, 4, 12, 12, 0), kGreenLight);
    fillOnly(p, rounded(16, 4, 12, 12, 0), kBlueLight);
    fillOnly(p, rounded(4, 16, 12, 12, 0), kSand);
    fillOnly(p, rounded(16, 16, 12, 12, 0), kGreenLight);
    // Each tuft is an open caret 3 units wide, centred on its point.
    for (const QPointF at : {QPointF(8, 11), QPointF(12, 8), QPointF(20, 23), QPointF(24, 20)})
        stroke(p, polygon({{at.x() - 1.5, at.y() + 1}, {at.x(), at.y() - 1.5}, {at.x() + 1.5, at.y() + 1}}, false),
            kGreen, 1.5);
    // Two waves in the upper right quarter, each made of two half curves running from x 18.5 to
    // 25.5.
    for (const qreal y : {8.5, 12.5}) {
        QPainterPath wave;
        wave.moveTo(18.5, y);
        wave.cubicTo(20, y - 1.5, 21, y - 1.5, 22, y);
        wave.cubicTo(23, y + 1.5, 24, y + 1.5, 25.5, y);
        stroke(p, wave, kBlue, 1.5);
    }
    p.restore();
    stroke(p, polygon({{16, 4}, {16, 28}}, false), kInk, 1.5);
    stroke(p, polygon({{4, 16}, {28, 16}}, false), kInk, 1.5);
    stroke(p, area, kInk);
}

void drawViewPalette(QPainter& p)
{
    // A 4 by 4 grid of 6-unit cells at a 7-unit step leaves 1-unit gaps; starting at 2.5, the last
    // cell ends at 2.5 + 3 × 7 + 6 = 29.5.
    constexpr int kSide = 4;
    constexpr qreal kCell = 6.0;
    constexpr qreal kStep = 7.0;
    constexpr qreal kOrigin = 2.5;
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            const int index = row * kSide + column;
            // The hue is index / 16, so the 16 cells step round the colour wheel by a sixteenth
            // each, row by row; saturation and value stay fixed.
            const QColor colour = QColor::fromHsvF(static_cast<float>(index) / (kSide * kSide), 0.7f, 0.95f);
            fillOnly(p, rounded(kOrigin + kStep * column, kOrigin + kStep * row, kCell, kCell, 1.2), colour);
        }
    }
}

void drawPlay(QPainter& p)
{
    // Outline and fill are the same green, so the stroke only rounds the triangle's corners.
    shape(p, polygon({{9, 6}, {25, 16}, {9, 26}}), kGreen, kGreen);
}

void drawPause(QPainter& p)
{
    fillOnly(p, rounded(8, 6, 6, 20, 1.5), kBlue);
    fillOnly(p, rounded(18, 6, 6, 20, 1.5), kBlue);
}

void drawStop(QPainter& p)
{
    fillOnly(p, rounded(7, 7, 18, 18, 2.5), kRed);
}

void drawFind(QPainter& p)
{
    // The handle goes first so the lens, with its semi-transparent fill, lies over its inner end.
    // The white arc, from 100 degrees through 70 more, is a highlight on the upper left of the
    // glass.
    stroke(p, polygon({{19.5, 19.5}, {27, 27}}, false), kInk, 4.5);
    QColor glass = kBlueLight;
    glass.setAlpha(140);
    p.setPen(line(kInk, kBoldStroke));
    p.setBrush(glass);
    p.drawEllipse(QPointF(13, 13), 8, 8);
    p.setPen(line(kPaper, 1.5));
    p.setBrush(Qt::NoBrush);
    constexpr int kDegrees = 16;
    p.drawArc(QRectF(8.5, 8.5, 9, 9), 100 * kDegrees, 70 * kDegrees);
}

void drawGoTo(QPainter& p)
{
    // Three list lines with the middle one highlighted, and a green arrow pointing at it from the
    // left.
    stroke(p, polygon({{16, 8}, {28, 8}}, false), kGrey);
    stroke(p, polygon({{16, 16}, {28, 16}}, false), kBlue, kBoldStroke);
    stroke(p, polygon({{16, 24}, {28, 24}}, false), kGrey);
    stroke(p, polygon({{3, 16}, {11, 16}}, false), kGreen, kBoldStroke);
    stroke(p, polygon({{7, 12}, {11, 16}, {7, 20}}, false), kGreen, kBoldStroke);
}

void drawIcon(QPainter& p, IconId id)
{
    // The switch has no default, so an id without a case here draws nothing and leaves the image
    // transparent.
    switch (id) {
    case IconId::App: drawApp(p); break;
    case IconId::Open: drawOpen(p); break;
    case IconId::Extract: drawExtract(p); break;
    case IconId::View: drawView(p); break;
    case IconId::Dump: drawDump(p); break;
    case IconId::Sound: drawSound(p); break;
    case IconId::Strings: drawStrings(p); break;
    case IconId::Import: drawImport(p); break;
    case IconId::Delete: drawDelete(p); break;
    case IconId::Anim: drawAnim(p); break;
    case IconId::PlayMidi: drawPlayMidi(p); break;
    case IconId::PUDView: drawPudView(p); break;
    case IconId::ViewGfx: drawViewGfx(p); break;
    case IconId::Help: drawHelp(p); break;
    case IconId::ViewTerrain: drawViewTerrain(p); break;
    case IconId::ViewPalette: drawViewPalette(p); break;
    case IconId::Play: drawPlay(p); break;
    case IconId::Pause: drawPause(p); break;
    case IconId::Stop: drawStop(p); break;
    case IconId::Find: drawFind(p); break;
    case IconId::GoTo: drawGoTo(p); break;
    }
}

// The icon at size, in colour: the drawing scaled into the largest square
// that fits, centred.
QImage render(IconId id, const QSize& size)
{
    // The image is cleared before the empty-size check, so an empty size returns a valid image
    // without a painter ever being opened on it.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size.isEmpty())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // For a 48 × 32 request, side is 32: the drawing moves 8 pixels right and is scaled 1:1. For
    // 16 × 16 it is scaled by 0.5.
    const qreal side = qMin(size.width(), size.height());
    p.translate((size.width() - side) / 2, (size.height() - side) / 2);
    p.scale(side / kGrid, side / kGrid);
    drawIcon(p, id);
    return image;
}

// The disabled look: grey, and faded into the background.
QImage disabled(const QImage& image)
{
    // The image is converted to the non-premultiplied format first, so qGray reads the true colour
    // and the alpha can be lowered without the colour channels having to shrink with it.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int grey = qGray(row[x]);
            row[x] = qRgba(grey, grey, grey, qRound(qAlpha(row[x]) * kDisabledOpacity));
        }
    }
    return out;
}

// Paints the icon afresh for every size asked, so it never gets blurred by
// scaling a pixmap of another size.
class DrawnIconEngine final : public QIconEngine {
public:
    explicit DrawnIconEngine(IconId id) : mId(id) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A painter without a device counts as ratio 1. The pixmap is rendered at device pixel
        // size and tagged with the ratio, so on a 2× screen a 16-pixel rect is drawn from a
        // 32-pixel image.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const QImage image = render(mId, size);
        // Only Disabled changes the look; every other mode, and both states, get the same image.
        return QPixmap::fromImage(mode == QIcon::Disabled ? disabled(image) : image);
    }

    // size is in device pixels already; scale only says how many of them
    // make one logical pixel.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap result = pixmap(size, mode, state);
        result.setDevicePixelRatio(scale);
        return result;
    }

    // Any size is drawn exactly, so the size asked for is the size given.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : kSizes)
            sizes.append(QSize(side, side));
        return sizes;
    }

    QString key() const override { return QStringLiteral("QuarvaneDrawnIcon"); }

    // QIcon takes ownership of the engine it is given and of its clones.
    QIconEngine* clone() const override { return new DrawnIconEngine(mId); }

private:
    IconId mId;
};

} // namespace

QIcon quarvaneIcon(IconId id)
{
    // Each call makes a new engine holding only the id. Nothing is drawn until a pixmap or paint
    // is asked of the icon.
    return QIcon(new DrawnIconEngine(id));
}

} // namespace quarvane::ui
