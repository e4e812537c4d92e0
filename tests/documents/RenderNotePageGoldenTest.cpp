#include "documents/RenderNotePage.h"

#include "PdfCraft.h"
#include "engine/Futures.h"
#include "corvelle_ui/support/ImageCompare.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

// A generated page with every kind of content the rasteriser draws: the white ground, the
// paper pattern around a content region, a background PDF page inside it, page objects
// (text with the application's fonts, a sticky note, shapes, a rotated photo) and strokes
// of several pens, a marker and a memorisation cover. Rendered to PNG and compared with
// the stored image; scripts/update-goldens writes the image again.

using namespace notes;

namespace {

QString repositoryFont(const char* file) {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(QV_SOURCE_DIR "/assets/fonts/") + QLatin1String(file));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

// A photo of coloured bands with a round sun, stored as JPEG like a camera's.
QByteArray bandedPhoto() {
    QImage image(240, 160, QImage::Format_RGB32);
    const QColor bands[] = {QColor(96, 150, 220), QColor(150, 190, 235), QColor(226, 214, 170), QColor(70, 130, 80)};
    for (int y = 0; y < image.height(); ++y) {
        const QColor& band = bands[std::min(3, y / 40)];
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, band.rgb());
    }
    QPainter sun(&image);
    sun.setRenderHint(QPainter::Antialiasing);
    sun.setPen(Qt::NoPen);
    sun.setBrush(QColor(250, 200, 50));
    sun.drawEllipse(QPointF(180, 44), 20, 20);
    sun.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A row of arches, like a line of joined handwriting.
QList<QPointF> arches(QPointF start, double length, double height, int count) {
    QList<QPointF> points;
    const int perArch = 12;
    for (int i = 0; i <= count * perArch; ++i) {
        const double along = double(i) / perArch;
        points.append(start + QPointF(along * length / count, -height * std::abs(std::sin(along * std::numbers::pi))));
    }
    return points;
}

NotePagePtr everyKindOfContent(const QString& textFont, const QString& stickyFont) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "grid", .ruleColor = 0xFFB8C8C0,
                                                           .width = 600, .height = 800, .pdfPage = 1});
    qint64 z = 1;
    const auto object = [&](QString text, quint32 color, double x, double y, NoteTextOptions options) {
        options.z = z++;
        page->texts.append(std::make_shared<NoteText>(std::move(text), color, x, y, std::move(options)));
        return page->texts.last();
    };
    object(QStringLiteral("ページの描画\n背景・写真・文字"), 0xFF1F2A36, 60, 50,
           {.width = 380, .height = 90, .fontSize = 26, .fontFamily = textFont});
    object(QString(), 0xFF000000, 330, 170, {.width = 200, .height = 134, .angle = 0.12, .photo = bandedPhoto()});
    auto sticky = object(QStringLiteral("付箋のメモ"), 0xFF3B3B3B, 360, 470,
                         {.width = 160, .height = 130, .angle = -0.05, .fontSize = 20, .fontFamily = stickyFont,
                          .sticky = true});
    object(QString(), 0xFFE67E22, 70, 600, {.shape = "star", .filled = true, .width = 110, .height = 110});
    object(QString(), 0xFF2E86C1, 200, 620, {.shape = "ellipse", .strokeWidth = 4, .width = 130, .height = 80});

    struct Pen {
        const char* style;
        quint32 color;
        double width;
    };
    const Pen pens[] = {{"pen", 0xFF1B2631, 3}, {"ballpoint", 0xFF1F3A93, 3}, {"fountain", 0xFF0B3D2E, 4},
                        {"brush", 0xFF111111, 6}, {"pencil", 0xFF4A4A4A, 3}, {"crayon", 0xFFB03A2E, 6}};
    double y = 200;
    for (const Pen& pen : pens) {
        page->ink.append(std::make_shared<Ink>(arches({70, y}, 220, 16, 6), pen.color, pen.width,
                                               InkOptions{.z = z++, .penStyle = pen.style, .smooth = true}));
        y += 40;
    }
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{56, 92}, {300, 92}}, 0xFFFFE100, 24,
                                           InkOptions{.z = z++, .penStyle = "marker", .smooth = true, .marker = true}));
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{330, 380}, {540, 380}}, 0xFF5D6D7E, 22,
                                           InkOptions{.z = z++, .penStyle = "marker", .smooth = true, .cover = true}));
    page->ink.append(std::make_shared<Ink>(arches({390, 560}, 110, 14, 4), 0xFFC0392B, 2.5,
                                           InkOptions{.z = z++, .penStyle = "ballpoint", .smooth = true,
                                                      .stickyId = sticky->id()}));
    // A stroke running out of the content region is cut at its edge.
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{20, 740}, {580, 700}}, 0xFF8E44AD, 5,
                                           InkOptions{.z = z++, .penStyle = "pen", .smooth = true}));
    return page;
}

}  // namespace

TEST(RenderNotePageGolden, PageWithEveryKindOfContentMatchesTheStoredImage) {
    const QString textFont = repositoryFont("KleeOne-Regular.woff");
    const QString stickyFont = repositoryFont("Yomogi-Regular.woff");
    ASSERT_FALSE(textFont.isEmpty());
    ASSERT_FALSE(stickyFont.isEmpty());
    // The background PDF page: a pale tint over its left half.
    PdfDocumentPtr document =
        testing_support::waitFor(openPdfDocument(doctest::craftPdf({{QSizeF(450, 600), 0.90, 0.94, 1.0}})));
    const NotePagePtr page = everyKindOfContent(textFont, stickyFont);

    QFuture<QByteArray> rendering = renderNotePage(
        page, {.contentRegion = QRectF(40, 40, 520, 720), .document = document, .pixelRatio = 1.25});
    ASSERT_TRUE(testing_support::waitUntil([&] { return rendering.isFinished(); }));
    QImage image;
    ASSERT_TRUE(image.loadFromData(engine::takeResult(rendering), "PNG"));
    ASSERT_EQ(image.size(), QSize(750, 1000));
    document->dispose();

    EXPECT_TRUE(testing_support::matchesGoldenWithin(image, QStringLiteral(QV_TEST_DATA_DIR "/golden"),
                                                     QStringLiteral("rendered_page"),
                                                     {.channel = 24, .pixels = 750 * 1000 / 500}));
}

// On many workers a page is painted and encoded in two halves; on one, whole. Both give the
// same picture: nothing is lost or doubled where the halves meet, across strokes of every pen,
// a turned sticky note, shapes, a photo, text and the PDF page.
TEST(RenderNotePageGolden, APagePaintedInBandsIsThePagePaintedWhole) {
    const QString textFont = repositoryFont("KleeOne-Regular.woff");
    const QString stickyFont = repositoryFont("Yomogi-Regular.woff");
    PdfDocumentPtr document =
        testing_support::waitFor(openPdfDocument(doctest::craftPdf({{QSizeF(450, 600), 0.90, 0.94, 1.0}})));
    const NotePagePtr page = everyKindOfContent(textFont, stickyFont);
    const int workers = pageRasterPool().maxThreadCount();
    const auto render = [&](int poolSize) {
        pageRasterPool().setMaxThreadCount(poolSize);
        QFuture<QByteArray> rendering = renderNotePage(
            page, {.contentRegion = QRectF(40, 40, 520, 720), .document = document, .pixelRatio = 1.25});
        EXPECT_TRUE(testing_support::waitUntil([&] { return rendering.isFinished(); }));
        QImage image;
        EXPECT_TRUE(image.loadFromData(engine::takeResult(rendering), "PNG"));
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage whole = render(1);
    const QImage banded = render(16);  // two halves, painted side by side
    pageRasterPool().setMaxThreadCount(workers);
    document->dispose();
    ASSERT_EQ(whole.size(), QSize(750, 1000));
    ASSERT_EQ(banded.size(), whole.size());
    // Edges may differ by a level or two where the rasteriser rounds coordinates that lie
    // elsewhere in its band; nothing more.
    int differing = 0;
    int largest = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb a = whole.pixel(x, y);
            const QRgb b = banded.pixel(x, y);
            const int delta = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
            differing += delta > 0 ? 1 : 0;
            largest = std::max(largest, delta);
        }
    }
    EXPECT_LE(largest, 8);
    EXPECT_LT(differing, 750 * 1000 / 5000);
}
