// The recogniser's client over a fake platform, its picture of the strokes, and the
// sizing of a recognised text as a text box.

#include "aids/HandwritingService.h"

#include "model/FormatError.h"
#include "shell/NotesFonts.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QImage>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Checks the client of the handwriting recogniser and the geometry around it. Requests go through
// HandwritingService to a fake platform, whose recorded calls show what was sent, while failures
// come back through the future and are turned into text for comparison. The remaining tests follow
// strokes on their way to the recogniser, from bounds to scaled picture, and then recognised text
// on its way back into a text box fitted to the strokes' rectangle.
InkPtr ink(QList<QPointF> points, double width = 3) { return std::make_shared<Ink>(points, 0xFF112233, width); }

const QString kChannel = QString::fromLatin1(kHandwritingChannel);

// Waiting rethrows the failure held by the future. StateError is caught first because it carries
// its own message; a future that succeeds gives "no failure", so a comparison with an expected
// sentence fails readably.
QString failureText(QFuture<QString> future) {
    try {
        testing_support::waitFor(future);
    } catch (const StateError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("no failure");
}

}  // namespace

TEST(HandwritingService, AvailableAsksTheChannelAndAnyFailureIsNo) {
    {
        // Scoped so that this platform is gone before the loop below sets up its own.
        testing_support::FakePlatform platform;  // nobody answers
        EXPECT_FALSE(testing_support::waitFor(HandwritingService().available()));
    }
    // Only an explicit true means available; a reply without a value and an error both mean no,
    // and neither reaches the caller as an exception.
    const struct {
        engine::MethodResult answer;
        bool available;
    } cases[] = {
        {engine::MethodResult::success(true), true},
        {engine::MethodResult::success(), false},
        {engine::MethodResult::error(QStringLiteral("broken")), false},
    };
    for (const auto& c : cases) {
        testing_support::FakePlatform platform;
        platform.answer(kChannel, [&](const engine::MethodCall&) { return c.answer; });
        EXPECT_EQ(testing_support::waitFor(HandwritingService().available()), c.available);
        // value(0) gives an empty call if none was recorded, so the comparison fails instead of
        // the index.
        EXPECT_EQ(platform.calls(kChannel).value(0).method, QStringLiteral("available"));
    }
}

TEST(HandwritingService, RecognizeSendsThePictureAndTheStrokesAndRefusesBadInput) {
    testing_support::FakePlatform platform;
    platform.answer(kChannel, [](const engine::MethodCall& call) {
        return call.method == QLatin1String("recognize") ? engine::MethodResult::success(QStringLiteral("十"))
                                                          : engine::MethodResult::success();
    });
    HandwritingService service;
    // 3000 strokes with 100000 points are sent; one more of either is refused.
    QList<InkPtr> most;
    for (int i = 0; i < kHandwritingMaxStrokes - 1; ++i)
        most.append(ink({QPointF(i % 100, i / 100)}));
    QList<QPointF> last;
    // The strokes so far have one point each, 2999 in all. This one gets 100000 - 3000 + 1 =
    // 97001, which makes exactly 100000.
    for (int i = 0; i < kHandwritingMaxPoints - kHandwritingMaxStrokes + 1; ++i)
        last.append(QPointF(i % 300, 40));
    most.append(ink(last));
    EXPECT_EQ(testing_support::waitFor(service.recognize(most), 60000), QStringLiteral("十"));
    const QCborMap sent = platform.calls(kChannel).last().arguments.toMap();
    EXPECT_EQ(sent.value(QStringLiteral("strokes")).toArray().size(), kHandwritingMaxStrokes);
    EXPECT_FALSE(sent.value(QStringLiteral("image")).toByteArray().isEmpty());

    QList<InkPtr> oneMorePoint = most;
    // 100001 points in an unchanged number of strokes, so the point limit alone is exceeded.
    oneMorePoint.last() = ink(last + QList<QPointF>{QPointF(1, 1)});
    // The extra stroke has no points: 3001 strokes, but still 100000 points, so the stroke limit
    // alone is exceeded.
    QList<InkPtr> oneMoreStroke = most + QList<InkPtr>{ink({})};
    const QString tooLarge = QStringLiteral("範囲を小さくして再試行してください");
    EXPECT_EQ(failureText(service.recognize(oneMorePoint)), tooLarge);
    EXPECT_EQ(failureText(service.recognize(oneMoreStroke)), tooLarge);
    EXPECT_EQ(failureText(service.recognize({})), tooLarge);
    // Strokes without a single point get a different sentence from an empty list, which shares the
    // one for too much ink.
    EXPECT_EQ(failureText(service.recognize({ink({}), ink({})})), QStringLiteral("筆跡がありません"));
}

TEST(HandwritingService, ThePictureHasAMarginAtMostTwoPixelsAUnitAndClampedWidths) {
    // 200 x 100 units: bounds 224 x 124, scale 2, a picture of 448 x 248.
    const RecognizerInput input = recognizerInput({ink({{100, 50}, {300, 150}}), ink({{120, 60}})});
    // A margin of 12 units on each side: 100 - 12 = 88, 50 - 12 = 38, and 200 + 24 by 100 + 24.
    EXPECT_EQ(input.bounds, QRectF(88, 38, 224, 124));
    EXPECT_DOUBLE_EQ(input.scale, 2);
    EXPECT_EQ(input.image.size(), QSize(448, 248));
    ASSERT_EQ(input.strokes.size(), 2);
    // Strokes are sent relative to the bounds but not scaled: (120 - 88, 60 - 38) = (32, 22), in
    // units rather than pixels.
    EXPECT_EQ(input.strokes[1], QList<QPointF>({QPointF(32, 22)}));
    const RecognizerInput wide = recognizerInput({ink({{0, 0}, {4000, 0}})});
    // At scale 2 the 4000 + 24 units would need 8048 pixels, so the width limit of 2200 sets the
    // scale instead, about 0.55.
    EXPECT_DOUBLE_EQ(wide.scale, 2200.0 / 4024);
    EXPECT_EQ(wide.image.width(), 2200);
    // Widths are held between 1 and 8, so 0.5 is raised, 12 is lowered and 3 passes through.
    EXPECT_EQ(recognizerStrokeWidth(0.5), 1);
    EXPECT_EQ(recognizerStrokeWidth(12), 8);
    EXPECT_EQ(recognizerStrokeWidth(3), 3);
    // The strokes are black on white.
    EXPECT_EQ(input.image.pixelColor(input.image.width() / 2, input.image.height() / 2), QColor(Qt::black));
    EXPECT_EQ(input.image.pixelColor(2, input.image.height() - 2), QColor(Qt::white));
}

TEST(HandwritingService, InkBoundsAreNeverThinnerThanAUnit) {
    // Without points there is no position either, so the bounds are a unit square at the origin.
    EXPECT_EQ(inkBounds({ink({})}), QRectF(0, 0, 1, 1));
    EXPECT_EQ(inkBounds({ink({{5, 7}})}), QRectF(5, 7, 1, 1));
    // Bounds span all strokes: x from 5 to 9 and y from 7 to 20, so 4 by 13.
    EXPECT_EQ(inkBounds({ink({{5, 7}, {9, 7}}), ink({{6, 20}})}), QRectF(5, 7, 4, 13));
}

TEST(HandwritingService, TextBoxesCoverTheStrokesWithinTheFontSizeLimits) {
    // The sizes depend on the glyphs, so the bundled fonts have to be loaded before anything is
    // measured.
    loadBundledFonts(QStringLiteral(QV_ASSETS_DIR));
    const QRectF rect(100, 200, 120, 60);
    const NoteTextPtr box = measuredHandwritingNow(QStringLiteral("十口"), rect, 0xFF112233, QStringLiteral("Yomogi"),
                                                   QStringLiteral("base"), 7);
    EXPECT_EQ(box->text, QStringLiteral("十口"));
    EXPECT_EQ(box->fontFamily, QStringLiteral("Yomogi"));
    EXPECT_EQ(box->color, 0xFF112233u);
    EXPECT_EQ(box->z(), 7);
    EXPECT_GT(box->fontSize, 20);
    EXPECT_LT(box->fontSize, 80);
    // The box begins outside the strokes' rectangle on both sides, because a text box has room
    // around its glyphs.
    EXPECT_LT(box->x, rect.left());
    EXPECT_LT(box->y, rect.top());
    // A rectangle of 0.1 units stops at font size 4 and one of 100000 at 400, whether the text is
    // measured by its ink or by its layout.
    for (const auto& [rectangle, size] : {std::pair{QRectF(0, 0, 0.1, 0.1), 4.0}, std::pair{QRectF(0, 0, 1e5, 1e5), 400.0}}) {
        EXPECT_DOUBLE_EQ(measuredHandwritingNow(QStringLiteral("字"), rectangle, 0, QStringLiteral("KleeOne"), {}, 0)->fontSize,
                         size);
        EXPECT_DOUBLE_EQ(fittedHandwriting(QStringLiteral("字"), rectangle, 0, QStringLiteral("KleeOne"), {}, 0)->fontSize, size);
    }
    // Only spaces have no ink: the layout alone sizes the box; an empty text too.
    const NoteTextPtr spaces = measuredHandwritingNow(QStringLiteral("   "), rect, 0, QStringLiteral("KleeOne"), {}, 0);
    const NoteTextPtr fitted = fittedHandwriting(QStringLiteral("   "), rect, 0, QStringLiteral("KleeOne"), {}, 0);
    EXPECT_DOUBLE_EQ(spaces->fontSize, fitted->fontSize);
    const NoteTextPtr empty = fittedHandwriting(QString(), rect, 0, QStringLiteral("KleeOne"), {}, 0);
    // An empty text still gets a box of usable size, at least 32 by 40.
    EXPECT_GE(empty->width, 32);
    EXPECT_GE(empty->height, 40);
    EXPECT_EQ(handwritingFonts().size(), 5);
    // The default font has to stay first in the list.
    EXPECT_EQ(handwritingFonts().first().key, kDefaultHandwritingFont);
}
