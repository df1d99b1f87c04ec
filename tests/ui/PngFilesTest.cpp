// The PNG files the core writes, as Qt's own reader sees them: the windows
// and other programs open them through such readers, not through ours.
#include "images/Png.h"

#include "support/UiTestMain.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <vector>

using quarvane::IndexedImage;
using quarvane::Palette;

namespace {

// A picture whose rows repeat with a little noise, as drawn terrain does.
IndexedImage terrainLike(int width, int height)
{
    // Each index is ((x / 32 + y / 32) * 16 + x % 32) with its low bit flipped by one
    // pseudo-random bit, wrapped to a byte; for x = 40, y = 0 that is 24 or 25.
    IndexedImage image(width, height);
    // A fixed seed, so every run draws the same picture.
    std::uint32_t state = 99;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.at(x, y) = static_cast<std::uint8_t>(((x / 32 + y / 32) * 16 + x % 32) ^ ((state >> 29) & 1));
        }
    }
    return image;
}

} // namespace

class PngFilesTest : public QObject {
    Q_OBJECT

private slots:
    void qtReadsTheIndicesColoursAndTransparency_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Each row runs the test once at that width and height.
        QTest::addRow("small, compressed whole") << 37 << 5;
        QTest::addRow("a map picture, compressed whole") << 2048 << 1024;
        QTest::addRow("past 4096 x 4096, streamed") << 4100 << 4100;
    }

    void qtReadsTheIndicesColoursAndTransparency()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const IndexedImage image = terrainLike(width, height);
        Palette palette;
        // Colour k is (k, 40, 255 - k), so entry 200 must read back as (200, 40, 55).
        for (int k = 0; k < 256; ++k)
            palette.colors[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(k), 40,
                static_cast<std::uint8_t>(255 - k)};
        // Only this index is written as transparent; table[200] must still come back fully opaque.
        constexpr int kTransparent = 3;
        const std::vector<std::uint8_t> bytes = quarvane::encodePng(image, palette, kTransparent);

        QImage read;
        // The size passes as an int, which even 4100 x 4100 fits.
        QVERIFY(read.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"));
        QCOMPARE(read.format(), QImage::Format_Indexed8);
        QCOMPARE(read.size(), QSize(width, height));
        const QList<QRgb> table = read.colorTable();
        QCOMPARE(table.size(), 256);
        QCOMPARE(table[200], qRgba(200, 40, 55, 255));
        QCOMPARE(qAlpha(table[kTransparent]), 0);
        // Indices are compared byte for byte with Qt's scan lines, and a failure names its row.
        for (int y = 0; y < height; ++y)
            QVERIFY2(std::equal(image.row(y), image.row(y) + width, read.constScanLine(y)), qPrintable(QString::number(y)));
    }
};

QUARVANE_WINDOW_TEST(PngFilesTest)
#include "PngFilesTest.moc"
