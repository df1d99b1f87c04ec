/*
 * Checks that each icon from quarvaneIcon renders as a real picture that differs from every other.
 * allIds lists the ids, imageOf renders one id as a square ARGB32 image for a given side and mode,
 * and paintedPixels counts the pixels with any alpha. One data-driven test pairs each id with four
 * toolbar sizes. Other tests compare all 32-px renders pair by pair, check that a 2.0 device ratio
 * gives real 32-px pixels, and check that the disabled mode keeps the shape but drops the colour
 * and most of the opacity.
 */
#include "ui/common/Icons.h"

#include "support/UiTestMain.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

#include <vector>

using quarvane::ui::IconId;
using quarvane::ui::quarvaneIcon;

namespace {

// GoTo is the last id; the ids count up from App.
std::vector<IconId> allIds()
{
    std::vector<IconId> ids;
    for (int n = static_cast<int>(IconId::App); n <= static_cast<int>(IconId::GoTo); ++n)
        ids.push_back(static_cast<IconId>(n));
    return ids;
}

QImage imageOf(IconId id, int side, QIcon::Mode mode = QIcon::Normal)
{
    // Converting to ARGB32 makes pixel reads and image comparisons independent of the pixmap's own
    // format, and the 1.0 ratio gives exactly side × side pixels.
    return quarvaneIcon(id).pixmap(QSize(side, side), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// How many pixels have any opacity.
int paintedPixels(const QImage& image)
{
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return painted;
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT

private slots:
    void everyIconIsDrawnAtEachToolbarSize_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("side");
        for (const IconId id : allIds())
            for (const int side : {16, 24, 32, 48})
                QTest::addRow("icon %d at %d px", static_cast<int>(id), side) << static_cast<int>(id) << side;
    }

    void everyIconIsDrawnAtEachToolbarSize()
    {
        QFETCH(int, id);
        QFETCH(int, side);
        const QIcon icon = quarvaneIcon(static_cast<IconId>(id));
        QVERIFY(!icon.isNull());
        const QImage image = imageOf(static_cast<IconId>(id), side);
        QCOMPARE(image.size(), QSize(side, side));
        // A real picture: neither nothing nor a block filling the whole square.
        const int painted = paintedPixels(image);
        // With integer division the bound at 16 px is 256 / 10 = 25, so at least 26 pixels must be
        // painted; at 48 px the bound is 2304 / 10 = 230.
        QVERIFY2(painted > side * side / 10, qPrintable(QStringLiteral("only %1 pixels painted").arg(painted)));
        QVERIFY2(painted < side * side, "the icon fills its whole square");
    }

    void noTwoIconsLookAlike()
    {
        const std::vector<IconId> ids = allIds();
        std::vector<QImage> images;
        for (const IconId id : ids)
            images.push_back(imageOf(id, 32));
        // Each unordered pair is compared once; the message reports positions in allIds, which
        // count up from App.
        for (std::size_t a = 0; a < ids.size(); ++a)
            for (std::size_t b = a + 1; b < ids.size(); ++b)
                QVERIFY2(images[a] != images[b],
                    qPrintable(QStringLiteral("icons %1 and %2 are identical").arg(a).arg(b)));
    }

    // A high-density screen gets a pixmap with twice the pixels, not a
    // 16-px drawing blown up (nor one four times too large).
    void highDensityPixmapHasDevicePixels()
    {
        const QPixmap pixmap = quarvaneIcon(IconId::Open).pixmap(QSize(16, 16), 2.0);
        QCOMPARE(pixmap.size(), QSize(32, 32));
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // With the ratio set back to 1.0, the 2.0 pixmap is compared pixel for pixel with a plain
        // 32-px render, so it must match a drawing made at 32 px.
        image.setDevicePixelRatio(1.0);
        QCOMPARE(image, imageOf(IconId::Open, 32));
    }

    void disabledIconIsFadedGrey()
    {
        const QImage normal = imageOf(IconId::Delete, 32);
        const QImage faded = imageOf(IconId::Delete, 32, QIcon::Disabled);
        // An equal painted count means fading changes colour and alpha but not which pixels are
        // covered.
        QCOMPARE(paintedPixels(faded), paintedPixels(normal));
        int opaqueNormal = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QRgb p = faded.pixel(x, y);
                // This applies to every pixel, painted or not: each stays below half opacity.
                QVERIFY(qAlpha(p) < 128);
                if (qAlpha(p) > 0)
                    QVERIFY2(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p), "a disabled icon has no colour");
                opaqueNormal += qAlpha(normal.pixel(x, y)) == 255 ? 1 : 0;
            }
        }
        // The normal render must have fully opaque pixels, so the low alpha seen above comes from
        // the disabled mode and not from the drawing itself.
        QVERIFY(opaqueNormal > 0);
    }
};

QUARVANE_WINDOW_TEST(IconsTest)
#include "IconsTest.moc"
