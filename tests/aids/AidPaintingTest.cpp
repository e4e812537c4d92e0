/*
 * Checks the painting of drafting aids, their menu icons and charts in two ways. The first tests
 * read single pixels, label positions and repaint decisions, which hold whatever the fonts do. The
 * golden tests paint whole pictures on white and compare them with stored images, allowing for
 * small differences in antialiasing. Both rely on the same helpers, which place an aid at a fixed
 * page point, paint it at the painter's own canvas size and map page points back to pixels.
 */
#include "aids/NoteChartPainter.h"
#include "ink/WritingAidPainter.h"
#include "support/GoldenImage.h"

#include <QImage>
#include <QPainter>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>

// The aid painters and the chart painter against stored images (scripts/update-goldens
// writes them again), and the properties of their drawing that tracing and the menu
// rely on.

using namespace notes;

namespace {

const QColor kPrimary = QColor::fromRgba(0xFF2F6F68);
constexpr double kDesign = WritingAidGeometry::kRulerDesignLength;

// The aid stands at (300, 300), so page points in the tests are written as 300 plus an offset from
// its origin.
DraftingAid aidOf(const QString& kind, double length) {
    DraftingAid aid;
    aid.kind = kind;
    aid.x = 300;
    aid.y = 300;
    aid.length = length;
    return aid;
}

// The image takes its size from the painter, and the white ground gives translucent fills a known
// colour to blend with.
QImage paintAid(const WritingAidPainter& painter) {
    const QSize size = painter.canvasSize().toSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter canvas(&image);
    painter.paint(canvas);
    return image;
}

// The pixel under a page point of the painter's canvas.
QColor at(const QImage& image, const WritingAidPainter& painter, QPointF page) {
    // At scale 2 a point 10 page units from the origin falls on pixel 20. Rounding down keeps a
    // point at -0.5 outside the image, where a plain cast would move it to pixel 0.
    const QPointF device = (page - painter.origin) * painter.scale;
    return image.pixelColor(int(std::floor(device.x())), int(std::floor(device.y())));
}

void expectColor(const QColor& actual, const QColor& expected, int tolerance = 3) {
    EXPECT_LE(std::abs(actual.red() - expected.red()), tolerance) << actual.name().toStdString();
    EXPECT_LE(std::abs(actual.green() - expected.green()), tolerance) << actual.name().toStdString();
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), tolerance) << actual.name().toStdString();
}

// White under `color` at `opacity`.
QColor overWhite(const QColor& color, double opacity) {
    // Blue at 0.12 gives 255 - 255 * 0.12 = 224.4 for red and green, rounded to 224, while the
    // blue channel stays at 255.
    const auto mix = [&](int channel) { return int(std::lround(255 + (channel - 255) * opacity)); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

// Rendered pictures agree when at most one pixel in a hundred differs noticeably (text
// antialiasing may move by a shade).
::testing::AssertionResult closeEnough(const QImage& rendered, const QImage& stored) {
    // Both pictures are brought to one format first, so that premultiplied and plain alpha are not
    // compared with each other.
    const QImage a = rendered.convertToFormat(QImage::Format_ARGB32);
    const QImage b = stored.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel counts once however many of its channels are off, and a difference of
            // exactly 24 still passes.
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                std::abs(qBlue(p) - qBlue(q)) > 24 || std::abs(qAlpha(p) - qAlpha(q)) > 24)
                ++differing;
        }
    }
    // The division is done in whole numbers: an icon of 152 by 136 has 20672 pixels, so 206 may
    // differ.
    if (differing <= qint64(a.width()) * a.height() / 100)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ";
}

::testing::AssertionResult matches(const QImage& image, const QString& name) {
    return testing_support::matchesGolden(image, QStringLiteral(QV_TEST_DATA_DIR "/golden"), name, closeEnough);
}

}  // namespace

TEST(AidPainting, RulerBodyLinesAndScale) {
    QColor blue(0, 0, 255);
    const WritingAidPainter painter(aidOf("ruler", kDesign), QSizeF(800, 1132), 2, blue);
    const QImage image = paintAid(painter);
    // Inside the body, clear of ticks and labels: the fill at 0.12.
    expectColor(at(image, painter, QPointF(300 + 300.5, 300 + 30)), overWhite(blue, 0.12));
    // Just below the body's lower edge: the outline at 0.8 over the paper (width 1.4
    // reaches 0.7 past the edge).
    expectColor(at(image, painter, QPointF(300 + 300.5, 300 + 64.25)), overWhite(blue, 0.8), 4);
    // The point is beyond the outline's reach, so the paper must show through unchanged.
    expectColor(at(image, painter, QPointF(300 + 300.5, 300 + 65.5)), Qt::white);

    QStringList texts;
    for (const AidLabel& label : painter.labels())
        texts.append(label.text);
    // Sixteen labels are expected, since both 0 and 15 are written, and their order matters
    // because they are looked up by index below.
    QStringList centimetres;
    for (int i = 0; i <= 15; ++i)
        centimetres.append(QString::number(i));
    EXPECT_EQ(texts, centimetres);
    // Half the length: the same 15 cm scale, every label at half the distance.
    const WritingAidPainter half(aidOf("ruler", kDesign / 2), QSizeF(800, 1132), 1, blue);
    // Index 15 is the last label. It sits at kDesign on the full ruler and so at half of that
    // here.
    EXPECT_EQ(half.labels()[15].at, painter.labels()[15].at / 2);
    EXPECT_NEAR(painter.labels()[15].at.x(), kDesign, 1e-9);
}

TEST(AidPainting, LabelsOfTheOtherKinds) {
    // Label positions are relative to the aid and nothing is painted, so a default canvas size is
    // enough.
    const auto labels = [](const QString& kind) { return WritingAidPainter(aidOf(kind, 200), {}, 1, kPrimary).labels(); };
    const QList<AidLabel> protractor = labels("protractor");
    // One label every 10 degrees from 0 to 180 makes 19, which puts 90° at index 9. With a length
    // of 200 they lie at a radius of 172, and y is negative above the centre because it grows
    // downwards.
    ASSERT_EQ(protractor.size(), 19);
    EXPECT_EQ(protractor[9].text, QStringLiteral("90°"));
    EXPECT_NEAR(protractor[9].at.x(), 0, 1e-9);  // straight above the centre
    EXPECT_NEAR(protractor[9].at.y(), -172, 1e-9);
    EXPECT_EQ(protractor[0].at, QPointF(172, 0));  // just inside the base line's ends
    EXPECT_NEAR(protractor[18].at.x(), -172, 1e-9);
    // The legs are 200 and 200/√3, about 115.5, so the centroid is near (66.7, -38.5). The label
    // is placed 18 below it, at about -20.5.
    EXPECT_EQ(labels("triangle30"), (QList<AidLabel>{{QStringLiteral("30° / 60°"), QPointF(200.0 / 3, -200 / std::sqrt(3.0) / 3 + 18)}}));
    EXPECT_EQ(labels("triangle45")[0].text, QStringLiteral("45° / 45°"));
    EXPECT_EQ(labels("compass"), (QList<AidLabel>{{QStringLiteral("回して描く"), QPointF(200, 26)}}));
    QStringList iconTexts;
    for (const AidLabel& label : DraftingAidIconPainter("protractor", kPrimary).labels())
        iconTexts.append(label.text);
    // The icon has room for five numbers only, listed from 150 down and without the degree sign.
    EXPECT_EQ(iconTexts, (QStringList{"150", "120", "90", "60", "30"}));
}

TEST(AidPainting, SetSquareWindowStaysOpen) {
    const QColor blue(0, 0, 255);
    const WritingAidPainter painter(aidOf("triangle45", 300), QSizeF(800, 1132), 1, blue);
    const QImage image = paintAid(painter);
    // The centroid lies in the window; the frame between window and outline is filled.
    expectColor(at(image, painter, QPointF(300 + 100, 300 - 100)), Qt::white);
    // The long side runs where the offsets right and up add up to 300. Here 30 + 240 = 270, so the
    // point is inside the outline but still outside the window.
    expectColor(at(image, painter, QPointF(300 + 30, 300 - 240)), overWhite(blue, 0.12));
}

TEST(AidPainting, RepaintsOnlyWhenAFieldDiffers) {
    const DraftingAid aid = aidOf("compass", 180);
    const WritingAidPainter painter(aid, QSizeF(800, 1132), 1, kPrimary);
    // Two painters built separately from equal values need no repaint, so the comparison goes by
    // content and not by object.
    EXPECT_FALSE(needsRepaint(painter, WritingAidPainter(aid, QSizeF(800, 1132), 1, kPrimary)));
    DraftingAid moved = aid;
    moved.x += 1;
    EXPECT_TRUE(needsRepaint(painter, WritingAidPainter(moved, QSizeF(800, 1132), 1, kPrimary)));
    DraftingAid swept = aid;
    // Each check changes one thing against the same base: position, sweep, scale, canvas size or
    // colour. A field left out of the comparison would leave a stale picture on screen.
    swept.sweep = 1;
    EXPECT_TRUE(needsRepaint(painter, WritingAidPainter(swept, QSizeF(800, 1132), 1, kPrimary)));
    EXPECT_TRUE(needsRepaint(painter, WritingAidPainter(aid, QSizeF(800, 1132), 2, kPrimary)));
    EXPECT_TRUE(needsRepaint(painter, WritingAidPainter(aid, QSizeF(800, 1000), 1, kPrimary)));
    EXPECT_TRUE(needsRepaint(painter, WritingAidPainter(aid, QSizeF(800, 1132), 1, Qt::red)));
    const DraftingAidIconPainter icon("ruler", kPrimary);
    EXPECT_FALSE(needsRepaint(icon, DraftingAidIconPainter("ruler", kPrimary)));
    EXPECT_TRUE(needsRepaint(icon, DraftingAidIconPainter("compass", kPrimary)));
    EXPECT_TRUE(needsRepaint(icon, DraftingAidIconPainter("ruler", Qt::black)));
}

TEST(AidPaintingGolden, EveryKindAtOneAndTwoTimes) {
    struct Sample {
        const char* name;
        const char* kind;
        double length;
    };
    // The name goes into the stored image's file name, so the half ruler needs its own although
    // its kind is the same.
    const Sample samples[] = {{"ruler", "ruler", kDesign},           {"ruler_half", "ruler", kDesign / 2},
                              {"protractor", "protractor", 180},     {"compass", "compass", 180},
                              {"triangle45", "triangle45", 240},     {"triangle30", "triangle30", 240}};
    for (const Sample& sample : samples) {
        // Six samples at two scales make twelve stored images, with names such as
        // aid_ruler_half@2x.
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(sample.name);
            const WritingAidPainter painter(aidOf(sample.kind, sample.length), QSizeF(800, 1132), scale, kPrimary);
            EXPECT_TRUE(matches(paintAid(painter), QStringLiteral("aid_%1@%2x").arg(sample.name).arg(scale)));
        }
    }
}

TEST(AidPaintingGolden, MenuIcons) {
    for (const char* kind : {"ruler", "protractor", "compass", "triangle45", "triangle30"}) {
        SCOPED_TRACE(kind);
        QImage image(152, 136, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read, so that all drawing has
            // reached it.
            QPainter canvas(&image);
            DraftingAidIconPainter(kind, QColor::fromRgba(0xFF1F2A36)).paint(canvas, image.size());
        }
        EXPECT_TRUE(matches(image, QStringLiteral("aid_icon_%1").arg(QLatin1String(kind))));
    }
}

TEST(AidPaintingGolden, ChartsOfEveryKind) {
    namespace json = boost::json;
    // The kinds come from the program's own list, so a kind added there is tested here and needs a
    // stored image.
    for (const QString& kind : chartKinds()) {
        SCOPED_TRACE(kind.toStdString());
        json::array rows{json::array{"国語", 30}, json::array{"数学", 45}, json::array{"英語", 20}, json::array{"理科", 12.5}};
        // A negative row shows how a chart draws below zero. Pie and donut go without it, as a
        // slice cannot have a negative share.
        if (kind != QLatin1String("pie") && kind != QLatin1String("donut"))
            rows.push_back(json::array{"社会", -8});
        // The rows can be moved away because each round of the loop builds them afresh.
        const JsonMap map(json::object{{"kind", kind.toStdString()}, {"title", "学習記録"}, {"rows", std::move(rows)}});
        QImage image(480, 320, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter canvas(&image);
            NoteChartPainter(map, kPrimary).paint(canvas, image.size());
        }
        EXPECT_TRUE(matches(image, QStringLiteral("chart_%1").arg(kind)));
    }
}
