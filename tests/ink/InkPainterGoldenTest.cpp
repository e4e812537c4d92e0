/*
 * Builds one fixed page of 600 by 800 units and paints it at the same size in pixels, varying only
 * the layering and stroke cache flags, so that a difference between two images comes from the way
 * of painting and not from the content. The page is built once and shared by all four paints,
 * because the stroke cache holds pictures of particular stroke objects. The first paint starts
 * from an empty cache and the last repeats it with the cache filled, so their order matters.
 */
#include "ink/InkPainter.h"
#include "ink/StrokeRenderCache.h"
#include "PenPaintTestSupport.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QRawFont>
#include <cmath>
#include <numbers>

// A written page with every kind of content, painted through the layered and the
// unlayered paths and compared with the stored image; scripts/update-goldens writes the
// image again. Its text is drawn with the application's fonts from assets/fonts, never
// with what the machine has, so that the image means the same everywhere.

using namespace notes;

namespace {

// A line of "handwriting": loops along a baseline, with pressures that swell and fade.
QList<QPointF> scribble(QPointF start, double length, double height, int loops, QList<double>* pressures = nullptr) {
    // Gives loops * 16 + 1 points, both ends included: 7 loops make 113. Pressures are appended,
    // not replaced, so the caller's list must start empty to keep one pressure per point.
    QList<QPointF> points;
    const int n = loops * 16;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        const double phase = t * loops * 2 * std::numbers::pi;
        // The height term runs from 0 at the start of a loop to -height at its middle, so the
        // writing stands on the baseline and rises above it, y growing downwards.
        points.append(start + QPointF(t * length + 6 * std::sin(phase), -height / 2 * (1 - std::cos(phase))));
        if (pressures)
            pressures->append(0.6 + 0.6 * std::sin(t * std::numbers::pi));
    }
    return points;
}

InkPtr stroke(QList<QPointF> points, quint32 color, double width, InkOptions options) {
    return std::make_shared<Ink>(std::move(points), color, width, std::move(options));
}

// Loads a font of the repository and gives its family; empty when it does not load.
QString repositoryFont(const char* file) {
    // A failed load gives the id -1, for which the family list is empty, so failure reaches the
    // tests as an empty name.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(QV_SOURCE_DIR "/assets/fonts/") + QLatin1String(file));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

struct PageFonts {
    QString title = repositoryFont("KleeOne-Regular.woff");
    QString sticky = repositoryFont("Yomogi-Regular.woff");
};

const PageFonts& pageFonts() {
    // Made on the first call, inside a running test, because fonts can be registered only once the
    // GUI application exists; a constant at namespace scope would load them before main().
    static const PageFonts fonts;
    return fonts;
}

// writtenPage() decorates this text by character position: the Latin word takes 0 to 8, the
// katakana 10 to 12, the line break 13, and the second line starts at 14. A change to the text
// shifts what those ranges cover, and the stored image with it.
const QString kTitle = QStringLiteral("Quillvane ノート\n太字と色の混ざった文");
const QString kStickyText = QStringLiteral("付箋のメモ");

struct WrittenPage {
    std::shared_ptr<NotePage> page;
    PhotoMap photos;
};

// A single counter z numbers objects and strokes in the order they are made, objects 1 to 7 and
// the pens 8 to 17, so inserting something shifts the numbers after it.
WrittenPage writtenPage() {
    WrittenPage written;
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "ruled", .width = 600, .height = 800});
    qint64 z = 1;

    // Page objects first (beneath the ink).
    auto title = std::make_shared<NoteText>(kTitle, 0xFF1F2A36, 40, 24,
                                            NoteTextOptions{.z = z++, .width = 420, .height = 96, .fontSize = 26,
                                                            .fontFamily = pageFonts().title});
    title->selection = {0, 9};
    title->decorate(QStringLiteral("bold"), true);
    title->selection = {10, 13};
    title->decorate(QStringLiteral("color"), qint64(0xFFC0392B));
    title->selection = {17, 20};
    title->decorate(QStringLiteral("underline"), true);
    title->selection = {};

    auto photo = std::make_shared<NoteText>(QString(), 0xFF000000, 400, 150, NoteTextOptions{
        .z = z++, .width = 160, .height = 110, .angle = 0.08, .photo = QByteArray("photo")});
    // A new QImage has undefined contents; the gradient fills all of it first. The inner block
    // ends the painter before the image is copied into the photo list.
    QImage image(64, 44, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, 44);
        sky.setColorAt(0, QColor(120, 170, 230));
        sky.setColorAt(1, QColor(240, 220, 170));
        p.fillRect(image.rect(), sky);
        p.setBrush(QColor(60, 120, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(20, 48), 30, 16);
        p.setBrush(QColor(250, 210, 60));
        p.drawEllipse(QPointF(48, 12), 6, 6);
    }
    written.photos.append({photo, image});

    auto star = std::make_shared<NoteText>(QString(), 0xFFE67E22, 40, 560, NoteTextOptions{
        .z = z++, .shape = "star", .filled = true, .width = 110, .height = 110});
    auto ellipse = std::make_shared<NoteText>(QString(), 0xFF2E86C1, 170, 570, NoteTextOptions{
        .z = z++, .shape = "ellipse", .strokeWidth = 4, .width = 140, .height = 90, .angle = -0.2});
    // A shape cut by a clip: only its left half shows.
    auto halfHeart = std::make_shared<NoteText>(QString(), 0xFFD81B60, 330, 570, NoteTextOptions{
        .z = z++, .shape = "heart", .clips = {GeometryClip({{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}, false)},
        .filled = true, .width = 100, .height = 90});
    auto sticky = std::make_shared<NoteText>(kStickyText, 0xFF3B3B3B, 420, 420, NoteTextOptions{
        .z = z++, .width = 150, .height = 130, .angle = 0.05, .fontSize = 20, .fontFamily = pageFonts().sticky,
        .sticky = true});
    auto chart = std::make_shared<NoteText>(QString(), 0xFF000000, 470, 600, NoteTextOptions{
        .z = z++, .chart = JsonMap{}, .width = 100, .height = 80});
    page->texts = {title, photo, star, ellipse, halfHeart, sticky, chart};

    // A line of each pen kind.
    struct Pen {
        const char* style;
        quint32 color;
        double width;
    };
    const Pen pens[] = {{"pen", 0xFF1B2631, 3},        {"ballpoint", 0xFF1F3A93, 3}, {"fountain", 0xFF0B3D2E, 4},
                        {"brush", 0xFF111111, 7},      {"pencil", 0xFF4A4A4A, 3},    {"crayon", 0xFFB03A2E, 6},
                        {"fineliner", 0xFF6C3483, 2},  {"felt", 0xFF117A65, 4},      {"calligraphy", 0xFF7B241C, 4},
                        {"permanent", 0xFF212F3D, 5}};
    double y = 180;
    for (const Pen& pen : pens) {
        QList<double> pressures;
        QList<QPointF> points = scribble({48, y}, 300, 16, 7, &pressures);
        QList<QPointF> nibs;
        // Only the fountain line carries nibs, one for each of its points. Wrapping in
        // QLatin1String compares the text, where == on two char pointers would compare addresses.
        if (QLatin1String(pen.style) == QLatin1String("fountain")) {
            for (qsizetype i = 0; i < points.size(); ++i)
                nibs.append(QPointF(0.9, 0.3));
        }
        page->ink.append(stroke(points, pen.color, pen.width, {.z = z++, .penStyle = pen.style, .smooth = true,
                                                               .pressures = pressures, .nibs = nibs}));
        y += 34;
    }
    // Dashed and wavy lines.
    page->ink.append(stroke({{48, 530}, {350, 530}}, 0xFF34495E, 2, {.z = z++, .penStyle = "pen", .smooth = true, .linePattern = "coarse"}));
    page->ink.append(stroke({{48, 548}, {350, 548}}, 0xFF8E44AD, 2, {.z = z++, .penStyle = "pen", .smooth = true, .linePattern = "wave:16"}));

    // Markers over the title text, and a translucent permanent marker.
    page->ink.append(stroke({{44, 72}, {210, 72}}, 0xFFFFE100, 24, {.z = z++, .penStyle = "marker", .smooth = true, .marker = true}));
    page->ink.append(stroke({{44, 110}, {300, 112}}, 0xFF7FE3FF, 20, {.z = z++, .penStyle = "marker", .smooth = true, .marker = true}));
    page->ink.append(stroke(scribble({370, 110}, 160, 20, 3), 0x99E74C3C, 8, {.z = z++, .penStyle = "permanent", .smooth = true}));

    // Outline fills: two strokes of one region, and a dot.
    const QString outline = QStringLiteral("outline:0xFF2C3E50:0.3");
    page->ink.append(stroke({{60, 700}, {140, 690}, {190, 730}}, 0xFFF7DC6F, 26, {.z = z++, .linePattern = outline}));
    // Same pattern and next in order, so both belong to one run. The first stroke ends at (190,
    // 730), about 9 units from this one's first segment and within its half width of 13, so the
    // two fills do overlap.
    page->ink.append(stroke({{150, 740}, {230, 700}, {280, 745}}, 0xFFF7DC6F, 26, {.z = z++, .linePattern = outline}));
    page->ink.append(stroke({{320, 720}}, 0xFF82E0AA, 30, {.z = z++, .linePattern = outline}));

    // Covers: one closed, one opened.
    page->ink.append(stroke({{380, 700}, {560, 700}}, 0xFF5D6D7E, 22, {.z = z++, .penStyle = "marker", .smooth = true, .cover = true}));
    auto opened = stroke({{380, 740}, {560, 740}}, 0xFF5D6D7E, 22, {.z = z++, .penStyle = "marker", .smooth = true, .cover = true});
    opened->setRevealed(true);
    page->ink.append(opened);
    // By now z is 28, so z - 3 gives 25, below the covers at 26 and 27: although appended after
    // them, this writing lies under the opened cover, whose band from 729 to 751 contains its rows
    // 734 to 748.
    page->ink.append(stroke(scribble({390, 748}, 150, 14, 5), 0xFF1B2631, 2.5, {.z = z - 3, .penStyle = "pen", .smooth = true}));

    // Ink on the sticky note, and a stroke cut by a keep clip.
    page->ink.append(stroke(scribble({438, 510}, 110, 14, 4), 0xFFC0392B, 2.5,
                            {.z = z++, .penStyle = "ballpoint", .smooth = true, .stickyId = sticky->id()}));
    // Clip corners of a stroke are in page units, unlike the 0 to 1 fractions used for the heart.
    // The scribble runs from x 360 to 560 and the clip keeps up to 460, about its left half.
    page->ink.append(stroke(scribble({360, 300}, 200, 60, 3), 0xFF1ABC9C, 6,
                            {.z = z++, .penStyle = "pen", .smooth = true,
                             .clips = {GeometryClip({{360, 230}, {460, 230}, {460, 320}, {360, 320}}, false)}}));
    written.page = page;
    return written;
}

QImage paintPage(const WrittenPage& written, bool layered, bool cacheStrokes) {
    QImage image(600, 800, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter canvas(&image);
    InkPainter painter(written.page, {.cacheStrokes = cacheStrokes, .layered = layered, .photos = written.photos});
    painter.paint(canvas, QSizeF(600, 800));
    canvas.end();
    return image;
}

}  // namespace

// Every character of the page's text is in its font: nothing falls back to a font of the
// machine.
TEST(InkPainterGolden, PageFontsComeFromTheRepositoryAndHoldTheText) {
    ASSERT_EQ(pageFonts().title, QStringLiteral("Klee One"));
    ASSERT_EQ(pageFonts().sticky, QStringLiteral("Yomogi"));
    const struct {
        QString family;
        QString text;
    } uses[] = {{pageFonts().title, kTitle}, {pageFonts().sticky, kStickyText}};
    for (const auto& use : uses) {
        QFont font(use.family);
        font.setPixelSize(26);
        const QRawFont raw = QRawFont::fromFont(font);
        // Qt answers a request for an unknown family with the nearest font it has, so the name of
        // the font really chosen is checked before its characters are; otherwise a substitute
        // could pass.
        ASSERT_EQ(raw.familyName(), use.family);
        for (const QChar ch : use.text) {
            if (ch != QLatin1Char('\n')) {
                EXPECT_TRUE(raw.supportsCharacter(ch))
                    << use.family.toStdString() << " lacks U+" << std::hex << int(ch.unicode());
            }
        }
    }
}

TEST(InkPainterGolden, WrittenPageAgreesThroughBothPathsAndWithTheStoredImage) {
    ASSERT_FALSE(pageFonts().title.isEmpty());
    ASSERT_FALSE(pageFonts().sticky.isEmpty());
    // Pictures left by another test in the process would make the first paint a replay.
    StrokeRenderCache::instance().clear();
    const WrittenPage written = writtenPage();
    const QImage layered = paintPage(written, true, true);
    const QImage unlayered = paintPage(written, false, true);
    const QImage direct = paintPage(written, false, false);
    const QImage replayed = paintPage(written, true, true);  // from the recorded pictures

    // Counts pixels that differ by more than 24. The bound of 600 * 800 / 500 is 960 pixels, 0.2
    // percent of the page, room for edges that blend differently.
    const auto differ = [](const QImage& a, const QImage& b) { return ink_testing::pixelDifference(a, b, 24).count; };
    EXPECT_LE(differ(layered, unlayered), 600 * 800 / 500);
    // Pencil and crayon grain is drawn directly on every path, never replayed from a picture
    // (which smooths its stamps): the paths agree pixel for pixel within the tolerance.
    EXPECT_LE(differ(layered, direct), 600 * 800 / 500);
    // Same flags and same strokes as the first paint, with the cache now filled, so not one pixel
    // may differ beyond the tolerance.
    EXPECT_EQ(differ(layered, replayed), 0);

    const auto agree = [](const QImage& rendered, const QImage& stored) -> ::testing::AssertionResult {
        const ink_testing::PixelDifference d = ink_testing::pixelDifference(
            rendered.convertToFormat(QImage::Format_ARGB32), stored.convertToFormat(QImage::Format_ARGB32), 24);
        if (d.count <= 600 * 800 / 500)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << d.count << " pixels differ, largest difference " << d.largest;
    };
    // The layered image alone is compared with the file; the unlayered and direct ones are tied to
    // it by the bounds above.
    EXPECT_TRUE(testing_support::matchesGolden(layered, QStringLiteral(QV_TEST_DATA_DIR "/golden"),
                                               QStringLiteral("page_written"), agree));
}
