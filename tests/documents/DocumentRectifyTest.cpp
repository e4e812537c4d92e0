// Straightening a photographed sheet and stretching its contrast.

#include "ImportTestSupport.h"

#include "documents/DocumentRectify.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <atomic>
#include <cmath>
#include <limits>

#if defined(__SANITIZE_ADDRESS__)
// The allocator hooks of the address sanitizer's run-time (no header of them ships with g++).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, size_t),
                                                         void (*freed)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#define QV_HEAP_HOOKS 1
#endif

using doctest::formatErrorOf;
using notes::DocumentRectifyMessage;

namespace {

const QList<QList<double>> kInitialCorners{{0.05, 0.05}, {0.95, 0.05}, {0.95, 0.95}, {0.05, 0.95}};

QByteArray encoded(const QImage& image, const char* format = "PNG") {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

QImage decoded(const QByteArray& jpeg) {
    QImage image;
    image.loadFromData(jpeg, "JPEG");
    return image;
}

int gray(QRgb pixel) { return qGray(pixel); }

#ifdef QV_HEAP_HOOKS
// The most heap the process held at once while the hooks were installed, above what it
// held when they were installed.
struct HeapPeak {
    static inline std::atomic<bool> counting{false};
    static inline std::atomic<qint64> current{0};
    static inline std::atomic<qint64> peak{0};

    static void allocated(const volatile void*, size_t size) {
        if (!counting)
            return;
        const qint64 now = current += qint64(size);
        qint64 seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    static void freed(const volatile void* pointer) {
        if (counting && pointer)
            current -= qint64(__sanitizer_get_allocated_size(pointer));
    }
};
#endif

}  // namespace

TEST(DocumentRectify, InitialCornersGiveNinetyPercentOfThePhoto) {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(qRgb(210, 200, 190));
    const QByteArray jpeg = notes::rectifyDocument({encoded(photo, "JPEG"), kInitialCorners, true});
    // The corners span 90 % of 3999 x 2999 (3599.1 x 2699.1), scaled to 2400 on the longer side.
    EXPECT_EQ(decoded(jpeg).size(), QSize(2400, 1800));
    // Baseline JPEG: a start-of-frame of sequential DCT (0xFFC0), none progressive (0xFFC2).
    EXPECT_TRUE(jpeg.contains(QByteArray("\xFF\xC0", 2)));
    EXPECT_FALSE(jpeg.contains(QByteArray("\xFF\xC2", 2)));

    // A small photo is never enlarged, and no side is below 2.
    QImage small(100, 60, QImage::Format_RGB32);
    small.fill(Qt::white);
    EXPECT_EQ(decoded(notes::rectifyDocument({encoded(small), kInitialCorners, false})).size(), QSize(89, 53));
    EXPECT_EQ(decoded(notes::rectifyDocument(
                          {encoded(small), {{0.5, 0.5}, {0.51, 0.5}, {0.51, 0.52}, {0.5, 0.52}}, false}))
                  .size(),
              QSize(2, 2));
}

TEST(DocumentRectify, CornersReferToThePhotoAsShown) {
    // Stored on its side, shown upright: dark on top, light below.
    QImage upright(200, 300, QImage::Format_RGB32);
    upright.fill(qRgb(240, 240, 240));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            upright.setPixel(x, y, qRgb(20, 20, 20));
    const QImage sheet = decoded(
        notes::rectifyDocument({doctest::quarterTurnedJpeg(upright), {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false}));
    ASSERT_EQ(sheet.size(), QSize(199, 299));
    EXPECT_LT(gray(sheet.pixel(100, 30)), 60);
    EXPECT_GT(gray(sheet.pixel(100, 250)), 200);
}

TEST(DocumentRectify, SheetPhotographedAtAnAngleComesBackUpright) {
    // A white 600 x 800 sheet drawn onto grey through a known perspective map.
    const QSize photoSize(1200, 1000);
    const QPolygonF quad{QPointF(250, 120), QPointF(930, 200), QPointF(1010, 900), QPointF(180, 820)};
    QTransform toPhoto;
    const QPolygonF sheetCorners{QPointF(0, 0), QPointF(600, 0), QPointF(600, 800), QPointF(0, 800)};
    ASSERT_TRUE(QTransform::quadToQuad(sheetCorners, quad, toPhoto));
    QImage photo(photoSize, QImage::Format_RGB32);
    photo.fill(qRgb(128, 128, 128));
    {
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(toPhoto);
        painter.fillRect(QRectF(0, 0, 600, 800), Qt::white);
    }
    QList<QList<double>> corners;
    for (const QPointF& point : quad)
        corners.append({point.x() / (photoSize.width() - 1), point.y() / (photoSize.height() - 1)});

    const QImage sheet = decoded(notes::rectifyDocument({encoded(photo), corners, false}));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_NEAR(sheet.width(), std::max(QLineF(quad[0], quad[1]).length(), QLineF(quad[3], quad[2]).length()), 1);
    EXPECT_NEAR(sheet.height(), std::max(QLineF(quad[0], quad[3]).length(), QLineF(quad[1], quad[2]).length()), 1);
    int greyInside = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const bool nearEdge = x < 2 || y < 2 || x >= sheet.width() - 2 || y >= sheet.height() - 2;
            if (!nearEdge && gray(sheet.pixel(x, y)) < 235)
                ++greyInside;
        }
    EXPECT_EQ(greyInside, 0);
    // Without enhancement the samples are the photo's: the white stays white, not brighter.
    EXPECT_GE(gray(sheet.pixel(sheet.width() / 2, sheet.height() / 2)), 250);
}

TEST(DocumentRectify, CornerRules) {
    QImage photo(200, 100, QImage::Format_RGB32);
    photo.fill(Qt::white);
    const QByteArray bytes = encoded(photo);
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        QList<QList<double>> corners;
        const char* message;
    } table[] = {
        {{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}}, "四隅を確認してください"},
        {{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.5, 0.5}}, "四隅を確認してください"},
        {{{0.1, 0.1}, {0.9, 0.1, 0.2}, {0.9, 0.9}, {0.1, 0.9}}, "四隅を確認してください"},
        {{{0.1, nan}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}, "四隅を確認してください"},
        {{{0.1, 0.1}, {inf, 0.1}, {0.9, 0.9}, {0.1, 0.9}}, "四隅を確認してください"},
        {{{0.1, 0.1}, {0.9, 0.1}, {0.9, -inf}, {0.1, 0.9}}, "四隅を確認してください"},
        {{{0.1, 0.1}, {1.01, 0.1}, {0.9, 0.9}, {0.1, 0.9}}, "四隅を確認してください"},
        {{{0.1, -0.01}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}, "四隅を確認してください"},
        // Two neighbours swapped: the outline crosses itself.
        {{{0.9, 0.1}, {0.1, 0.1}, {0.9, 0.9}, {0.1, 0.9}}, "四隅が交差しています"},
        // Counter-clockwise on screen.
        {{{0.1, 0.1}, {0.1, 0.9}, {0.9, 0.9}, {0.9, 0.1}}, "四隅が交差しています"},
        // Concave at one corner.
        {{{0.1, 0.1}, {0.9, 0.1}, {0.4, 0.4}, {0.1, 0.9}}, "四隅が交差しています"},
        // The whole photo is fine.
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, "<no error>"},
    };
    for (const auto& row : table)
        EXPECT_EQ(formatErrorOf([&] { notes::rectifyDocument({bytes, row.corners, true}); }), row.message);

    // Clockwise and convex, but spanning less than a pixel's area of a tiny photo.
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    EXPECT_EQ(formatErrorOf([&] {
                  notes::rectifyDocument({encoded(tiny), {{0, 0}, {0.05, 0}, {0.05, 0.01}, {0, 0.01}}, true});
              }),
              "四隅を広げてください");
}

TEST(DocumentRectify, UnreadableOrHugePhotosAreRefusedFromTheHeader) {
    EXPECT_EQ(formatErrorOf([&] { notes::rectifyDocument({"no photo", kInitialCorners, true}); }), "画像を読み込めません");
    EXPECT_EQ(formatErrorOf([&] { notes::rectifyDocument({doctest::pngClaiming(8000, 5001), kInitialCorners, true}); }),
              "画像を読み込めません");
    // The photo is read before the corners.
    EXPECT_EQ(formatErrorOf([&] { notes::rectifyDocument({"no photo", {}, true}); }), "画像を読み込めません");

#ifdef QV_HEAP_HOOKS
    // The hooks cannot be taken out again; they count only while asked to.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&HeapPeak::allocated, &HeapPeak::freed) != 0;
    ASSERT_TRUE(installed);
    // 20,000 x 20,000 is beyond what the picture reader would allocate anyway; 7,000 x 6,000
    // (168 MB of pixels) is not, and must be refused as early.
    for (const auto& [width, height] : {std::pair{20000u, 20000u}, std::pair{7000u, 6000u}}) {
        const QByteArray claim = doctest::pngClaiming(width, height);
        HeapPeak::current = 0;
        HeapPeak::peak = 0;
        HeapPeak::counting = true;
        const QString failure = formatErrorOf([&] { notes::rectifyDocument({claim, kInitialCorners, true}); });
        HeapPeak::counting = false;
        EXPECT_EQ(failure, "画像を読み込めません") << width;
        EXPECT_LT(HeapPeak::peak.load(), 50 << 20) << width;
    }
#endif
}

TEST(DocumentRectify, EnhancementStretchesBrightPhotosAndLeavesDarkOnesAlone) {
    // A grey page (level 170) with dark writing (level 20) on a fifth of it.
    QImage page(500, 400, QImage::Format_RGB32);
    page.fill(qRgb(170, 170, 170));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 500; ++x)
            page.setPixel(x, y, qRgb(20, 20, 20));
    QImage enhanced = page;
    notes::enhanceDocument(enhanced);
    // low = 20; high = 170; gain = 245 / max(150, 145) = 1.633.
    EXPECT_EQ(qRed(enhanced.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(enhanced.pixel(0, 300)), int((170 - 20) * (245.0 / 150)));

    // The black point is at most 35, and the gain at most 1.65.
    QImage bright(400, 300, QImage::Format_ARGB32);
    bright.fill(qRgba(100, 100, 100, 77));
    notes::enhanceDocument(bright);
    // low = min(100, 35) = 35; high = 100; gain = 245 / 145 = 1.69, capped at 1.65.
    EXPECT_EQ(qRed(bright.pixel(5, 5)), int((100 - 35) * 1.65));
    EXPECT_EQ(qAlpha(bright.pixel(5, 5)), 77);

    // The gain is never below 1: black and white halves stay as they are.
    QImage ramp(256, 10, QImage::Format_RGB32);
    ramp.fill(Qt::white);
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 10; ++y)
            ramp.setPixel(x, y, qRgb(0, 0, 0));
    QImage stretched = ramp;
    notes::enhanceDocument(stretched);
    EXPECT_EQ(stretched, ramp);

    // 92 % of the samples below level 60: a dark scene comes back unenhanced.
    QImage dark(500, 500, QImage::Format_RGB32);
    dark.fill(qRgb(30, 30, 30));
    for (int y = 0; y < 35; ++y)  // 7 % bright
        for (int x = 0; x < 500; ++x)
            dark.setPixel(x, y, qRgb(240, 240, 240));
    QImage untouched = dark;
    notes::enhanceDocument(untouched);
    EXPECT_EQ(untouched, dark);
    const QImage viaRectify = decoded(notes::rectifyDocument({encoded(dark), {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true}));
    EXPECT_NEAR(gray(viaRectify.pixel(250, 300)), 30, 3);
}

TEST(DocumentRectify, WorkerGivesTheSameBytes) {
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(qRgb(200, 190, 180));
    const DocumentRectifyMessage message{encoded(photo), kInitialCorners, true};
    EXPECT_EQ(testing_support::waitFor(notes::rectifyDocumentJob(message)), notes::rectifyDocument(message));
}
