/*
 * Checks that painting an image in horizontal bands leaves the same pixels as painting it once.
 * RowBands::area first decides from the painter's state and the target which device rectangle is
 * to be banded, an empty one meaning no banding, and RowBands::paint then runs the draw call over
 * that rectangle. The first test compares both ways of drawing on equal images, the second looks
 * at the choice of area alone.
 */
#include "corvelle_ui/paint/RowBands.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <gtest/gtest.h>

#include <optional>

using namespace series;

namespace {

// A source with detail in every pixel, so that any change of sampling shows.
QImage pattern() {
    QImage image(90, 140, QImage::Format_ARGB32_Premultiplied);
    // setPixel stores the raw value in this format, so the colour is premultiplied by hand. Alpha
    // runs from 120 to 120 + 135 = 255, which keeps translucent pixels in the blend.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, 120 + (x + y) % 136)));
    return image;
}

}  // namespace

TEST(RowBands, BandedDrawsGiveTheSamePixelsAsOneDraw) {
    struct Case {
        const char* name;
        QTransform world;
        std::optional<QRegion> clip;
        bool banded;
    };
    // The hole covers x 60 to 89 and y 40 to 109, so some rows of the clip are cut into two
    // pieces.
    const QRegion uneven = QRegion(10, 10, 200, 150) - QRegion(60, 40, 30, 70);
    const Case cases[] = {
        {"a move by a fraction of a pixel", QTransform::fromTranslate(10.37, 20.61), std::nullopt, true},
        {"a scale", QTransform::fromScale(1.5, 1.25) * QTransform::fromTranslate(3.3, 7.9), std::nullopt, true},
        {"an uneven clip", QTransform::fromTranslate(10.5, 5.25), uneven, true},
        {"a rotation", QTransform().rotate(7) * QTransform::fromTranslate(40, 10), std::nullopt, true},
    };
    const QImage source = pattern();
    for (const Case& c : cases) {
        QImage one(240, 260, QImage::Format_ARGB32_Premultiplied);
        one.fill(QColor(200, 210, 220));
        QImage bands = one;
        const QRectF target(0, 0, source.width(), source.height());
        {
            // The clip is set before the world transform, so it stays in device pixels. The block
            // ends the painter before the images are compared.
            QPainter painter(&one);
            if (c.clip)
                painter.setClipRegion(*c.clip);
            painter.setWorldTransform(c.world);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, source);
        }
        {
            QPainter painter(&bands);
            if (c.clip)
                painter.setClipRegion(*c.clip);
            painter.setWorldTransform(c.world);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QRect area = RowBands::area(painter, target);
            EXPECT_EQ(!area.isEmpty(), c.banded) << c.name;
            EXPECT_GT(area.height(), RowBands::kRows) << c.name << ": more than one band";
            RowBands::paint(painter, area, [&] { painter.drawImage(target, source); });
        }
        EXPECT_EQ(bands, one) << c.name;
    }
}

TEST(RowBands, OnlyModestAreasOnWholePixelsAreBanded) {
    QImage image(1400, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_FALSE(RowBands::area(painter, QRectF(0, 0, 100, 100)).isEmpty());
    EXPECT_TRUE(RowBands::area(painter, QRectF(0, 0, 1400, 900)).isEmpty()) << "a large area keeps the pool";
    painter.setClipRect(QRect(0, 0, 300, 200));
    EXPECT_EQ(RowBands::area(painter, QRectF(0, 0, 1400, 900)), QRect(0, 0, 300, 200)) << "only what the clip leaves";
    painter.setClipping(false);
    // A window of 700 by 450 on a 1400 by 900 device doubles the size, so the target accepted at
    // first is now refused.
    painter.setWindow(0, 0, 700, 450);
    EXPECT_TRUE(RowBands::area(painter, QRectF(0, 0, 100, 100)).isEmpty()) << "a scaled view";
}
