/*
 * Checks icon drawing by rendering into off-screen images and comparing pixels rather than stored
 * reference files. The pixel tests get their bitmaps from paint(), which starts from a transparent
 * image, and several pass them to inkOf(), which reduces a bitmap to a pixel count, its fully
 * opaque colours and its bounds. One test swaps the application theme, which is shared state, and
 * has to put it back. The repaint test compares painter objects without drawing.
 */
#include "corvelle_ui/SeriesIcon.h"
#include "corvelle_ui/Theme.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

using namespace series;

namespace {

QImage paint(const QString& name, QRgb color, bool filled = false, QSize size = QSize(24, 24)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without this fill, leftover bytes would count as
    // ink and equal pictures could compare unequal.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SeriesIconPainter(name, color, filled).paint(painter, QSizeF(size));
    // Ends painting before the image is returned, so no painter is still active on it when it is
    // handed out.
    painter.end();
    return image;
}

// Opaque enough pixels and the set of their colours (ignoring anti-aliased edges).
struct Ink {
    // Counts every pixel whose alpha is not zero, faint edge pixels included; only the colour set
    // below asks for full opacity.
    int pixels = 0;
    QSet<QRgb> solid;
    QRect bounds;
};

Ink inkOf(const QImage& image) {
    Ink ink;
    // Plain ARGB keeps the colour channels unscaled by alpha.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb px = argb.pixel(x, y);
            if (qAlpha(px) == 0)
                continue;
            ++ink.pixels;
            // A default QRect is null and uniting with it yields the other rectangle, so the first
            // inked pixel sets the bounds. An empty picture leaves them null.
            ink.bounds |= QRect(x, y, 1, 1);
            if (qAlpha(px) == 255)
                ink.solid.insert(px);
        }
    }
    return ink;
}

}  // namespace

TEST(SeriesIconTest, EveryNameDrawsItsOwnPicture) {
    const QStringList& names = SeriesIconPainter::names();
    // Adding or dropping an icon name means changing this number too.
    ASSERT_EQ(names.size(), 44);
    QSet<QByteArray> pictures;
    const QImage fallback = paint(QStringLiteral("no-such-icon"), 0xFF000000);
    for (const QString& name : names) {
        const QImage image = paint(name, 0xFF000000, false, QSize(48, 48));
        EXPECT_GT(inkOf(image).pixels, 20) << name.toStdString();
        // The fallback is drawn again at 48 x 48 because images of different sizes always compare
        // unequal, which would let this check pass for the wrong reason.
        EXPECT_NE(image, paint(QStringLiteral("no-such-icon"), 0xFF000000, false, QSize(48, 48)))
            << name.toStdString();
        // Copies the bytes, so the entry outlives the image. Equal pictures collapse into one set
        // entry, and the size check after the loop then fails.
        pictures.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(pictures.size(), names.size()) << "two names draw the same picture";
    EXPECT_GT(inkOf(fallback).pixels, 20);
}

TEST(SeriesIconTest, LaserIgnoresTheIconColour) {
    const QImage green = paint(QStringLiteral("laser"), 0xFF00FF00);
    const QImage blue = paint(QStringLiteral("laser"), 0xFF0000FF);
    EXPECT_EQ(green, blue);
    const Ink ink = inkOf(green);
    EXPECT_TRUE(ink.solid.contains(SeriesIconPainter::kLaserColor));
    EXPECT_FALSE(ink.solid.contains(0xFF00FF00));
}

TEST(SeriesIconTest, StylusOnlyFilledAddsATintedDisc) {
    const Ink filled = inkOf(paint(QStringLiteral("stylus-only"), 0xFF000000, true));
    const Ink plain = inkOf(paint(QStringLiteral("stylus-only"), 0xFF000000, false));
    // The box has 576 pixels, so the filled picture must ink more than 432 and the plain one fewer
    // than 288. A disc as wide as the box covers about 452.
    EXPECT_GT(filled.pixels, 24 * 24 * 3 / 4);
    EXPECT_LT(plain.pixels, 24 * 24 / 2);
    // Other pictures ignore the filled flag.
    EXPECT_EQ(paint(QStringLiteral("pen"), 0xFF000000, true), paint(QStringLiteral("pen"), 0xFF000000, false));
}

TEST(SeriesIconTest, RedoMirrorsUndo) {
    const QImage undo = paint(QStringLiteral("undo"), 0xFF000000).mirrored(true, false);
    const QImage redo = paint(QStringLiteral("redo"), 0xFF000000);
    int different = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (std::abs(qAlpha(undo.pixel(x, y)) - qAlpha(redo.pixel(x, y))) > 64)
                ++different;
    // Small anti-aliasing differences are tolerated: alpha may differ by up to 64, and three
    // pixels may differ by more.
    EXPECT_LE(different, 3);
    // A picture that is its own mirror image would pass the check above, so the two must also
    // differ unflipped.
    EXPECT_NE(redo, paint(QStringLiteral("undo"), 0xFF000000));
}

TEST(SeriesIconTest, WideBoxStretchesTheGrid) {
    const QImage square = paint(QStringLiteral("split-grid"), 0xFF000000, false, QSize(24, 24));
    const QImage wide = paint(QStringLiteral("split-grid"), 0xFF000000, false, QSize(48, 24));
    const QRect sq = inkOf(square).bounds;
    const QRect wd = inkOf(wide).bounds;
    EXPECT_NEAR(wd.width(), 2 * sq.width(), 2);
    EXPECT_NEAR(wd.height(), sq.height(), 1);
    // Vertical lines are twice as thick as horizontal ones: the line width scales too.
    auto run = [](const QImage& img, bool horizontal, int at) {
        const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        const int n = horizontal ? argb.width() : argb.height();
        for (int i = 0; i < n; ++i) {
            const QRgb px = horizontal ? argb.pixel(i, at) : argb.pixel(at, i);
            if (qAlpha(px) > 127)
                ++count;
        }
        return count;
    };
    // A row through the middle crosses three vertical lines; a column three horizontal ones.
    EXPECT_GT(run(wide, true, 8), run(wide, false, 16) + 2);
}

TEST(SeriesIconTest, ColourResolution) {
    const Theme previous = Theme::application();
    Theme plain = previous;
    // With no colour in the theme, the icon has to fall back to its built-in one.
    plain.iconTheme.color.reset();
    Theme::setApplicationTheme(plain);
    SeriesIcon icon(QStringLiteral("pen"));
    EXPECT_EQ(icon.size(), QSize(24, 24));
    EXPECT_EQ(icon.resolvedColor(), 0xFF243C37u);
    Theme themed = plain;
    themed.iconTheme.color = 0xFF112233;
    Theme::install(&icon, themed);
    EXPECT_EQ(icon.resolvedColor(), 0xFF112233u);
    icon.setColor(0xFFAABBCC);
    EXPECT_EQ(icon.resolvedColor(), 0xFFAABBCCu);
    const QImage grabbed = icon.grab().toImage();
    EXPECT_TRUE(inkOf(grabbed).solid.contains(0xFFAABBCC));
    // The checks above are EXPECTs, which do not leave the test on failure, so the old theme is
    // restored either way.
    Theme::setApplicationTheme(previous);
}

TEST(SeriesIconTest, RepaintsOnlyWhenSomethingDrawnChanges) {
    const SeriesIconPainter a(QStringLiteral("pen"), 0xFF000000, false);
    EXPECT_FALSE(SeriesIconPainter(QStringLiteral("pen"), 0xFF000000, false).shouldRepaint(a));
    EXPECT_TRUE(SeriesIconPainter(QStringLiteral("hand"), 0xFF000000, false).shouldRepaint(a));
    EXPECT_TRUE(SeriesIconPainter(QStringLiteral("pen"), 0xFF000001, false).shouldRepaint(a));
    // The flag counts as a change for any name, even "pen", whose picture is the same with and
    // without it.
    EXPECT_TRUE(SeriesIconPainter(QStringLiteral("pen"), 0xFF000000, true).shouldRepaint(a));
}
