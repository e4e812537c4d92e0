#include "editor/CanvasLayout.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

const QSizeF kA4(800, 1132);

}  // namespace

TEST(CanvasLayout, FitScaleOfA4Pages) {
    struct Case {
        QSizeF canvas;
        bool twoColumns;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {{1000, 700}, false, 692.0 / 1132, 1e-12},
        {{1000, 700}, true, 692.0 / 1132, 1e-12},
        {{1600, 1200}, false, 1192.0 / 1132, 1e-12},
        {{1600, 1200}, true, 0.995, 1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvas.width() << "x" << c.canvas.height() << " two=" << c.twoColumns);
        EXPECT_NEAR(fitScale(c.canvas, kA4, c.twoColumns), c.expected, c.tolerance);
    }
    EXPECT_NEAR(fitScale({1600, 1200}, kA4, false), 1.0530, 0.0001);
}

TEST(CanvasLayout, FitScaleStaysWithinItsBoundsForTinyAndHugeWindows) {
    for (const QSizeF canvas : {QSizeF(0, 0), QSizeF(3, 3), QSizeF(8, 8), QSizeF(-50, 20), QSizeF(1e7, 1e7)}) {
        for (const bool two : {false, true}) {
            const double scale = fitScale(canvas, kA4, two);
            EXPECT_GE(scale, 0.01) << canvas.width();
            EXPECT_LE(scale, 10) << canvas.width();
        }
    }
    EXPECT_EQ(fitScale({3, 3}, kA4, false), 0.01);
    EXPECT_EQ(fitScale({1e7, 1e7}, kA4, false), 10);
    // A page without size does not give an infinite or undefined scale.
    EXPECT_EQ(fitScale({1000, 700}, QSizeF(0, 0), false), 10);
}

TEST(CanvasLayout, PagesOfMixedSizesShareTheScaleOfTheWidestAndTheTallest) {
    // A wide short page and a narrow tall one: both bounds come from different pages.
    const QList<QSizeF> pages{{1200, 600}, {500, 2000}, kA4};
    const QSizeF canvas(1300, 900);
    const double expected = std::min((1300.0 - 8) / 1200, (900.0 - 8) / 2000);
    for (int index = 0; index < pages.size(); ++index) {
        const CanvasLayout layout = layoutCanvas(canvas, pages, index, false);
        EXPECT_EQ(layout.maxPageWidth, 1200);
        EXPECT_EQ(layout.maxPageHeight, 2000);
        EXPECT_DOUBLE_EQ(layout.fitScale, expected);
        EXPECT_DOUBLE_EQ(layout.pageScale, expected);
        // The smaller page is drawn smaller, at the one scale.
        EXPECT_DOUBLE_EQ(layout.laidOutWidth, pages[index].width() * expected);
        EXPECT_DOUBLE_EQ(layout.laidOutHeight, pages[index].height() * expected);
        EXPECT_EQ(layout.index, index);
    }
}

TEST(CanvasLayout, OneColumnCentresTheFittedPage) {
    const CanvasLayout layout = layoutCanvas({1280, 800}, {kA4, kA4}, 1, false);
    EXPECT_EQ(layout.alignment, 0);
    EXPECT_NEAR(layout.pageBox.center().x(), 640, 1e-9);
    EXPECT_NEAR(layout.pageBox.center().y(), 400, 1e-9);
    EXPECT_NEAR(layout.pageBox.height(), 792, 1e-9);
}

TEST(CanvasLayout, OneColumnMovesThePageAwayFromTheCommentOverhang) {
    // Cards hang 200 units beyond the page's right edge: the page moves left.
    const CanvasLayout layout = layoutCanvas({1600, 1200}, {kA4}, 0, false, 0, 200);
    EXPECT_LT(layout.alignment, 0);
    const double fit = std::min(1592.0 / 1000, 1192.0 / 1132);
    EXPECT_DOUBLE_EQ(layout.fitScale, fit);
    EXPECT_NEAR(layout.alignment, -200 * fit / (1600 - 800 * fit), 1e-12);
    // A page as wide as the canvas stays centred.
    EXPECT_EQ(pageBoxAlignment(500, 500, false, 0, 0, 100, 1), 0);
}

TEST(CanvasLayout, TwoColumnsPutThePageAgainstTheCentreLine) {
    for (const QSizeF canvas : {QSizeF(1000, 700), QSizeF(1600, 1200), QSizeF(1280, 800)}) {
        for (int index = 0; index < 4; ++index) {
            SCOPED_TRACE(testing::Message() << canvas.width() << " index " << index);
            const CanvasLayout layout = layoutCanvas(canvas, {kA4, kA4, kA4, kA4}, index, true);
            if (index % 2 == 0)
                EXPECT_NEAR(layout.pageBox.right(), canvas.width() / 2, 1e-9);
            else
                EXPECT_NEAR(layout.pageBox.left(), canvas.width() / 2, 1e-9);
            EXPECT_NEAR(layout.pageBox.center().y(), canvas.height() / 2, 1e-9);
        }
    }
    // A page wider than half the canvas is clamped to the edge.
    EXPECT_EQ(pageBoxAlignment(100, 80, true, 1, 0, 0, 1), 1);
    EXPECT_EQ(pageBoxAlignment(100, 80, true, 2, 0, 0, 1), -1);
}

TEST(CanvasLayout, DoubleTapZoomsToTwoAboutThePointAndBack) {
    const QSizeF canvas(1000, 700);
    const QPointF tap(300, 200);
    const QTransform in = doubleTapZoomTarget(QTransform(), tap, canvas);
    EXPECT_EQ(in, QTransform(2, 0, 0, 2, 500 - 600, 350 - 400));
    // The tapped point of the scene comes to the centre.
    EXPECT_EQ(in.map(tap), QPointF(500, 350));
    // Zoomed in: back to the fitted view.
    EXPECT_TRUE(doubleTapZoomTarget(in, QPointF(10, 10), canvas).isIdentity());
    // At a zoom of 1.01 or less, the zoom goes to 2 about the scene point under the tap.
    const QTransform slight = QTransform::fromScale(1.01, 1.01) * QTransform::fromTranslate(-20, 30);
    const QTransform target = doubleTapZoomTarget(slight, tap, canvas);
    EXPECT_EQ(target.m11(), 2);
    EXPECT_EQ(target.m22(), 2);
    const QPointF scene = slight.inverted().map(tap);
    EXPECT_NEAR(target.map(scene).x(), 500, 1e-9);
    EXPECT_NEAR(target.map(scene).y(), 350, 1e-9);
    EXPECT_TRUE(doubleTapZoomTarget(QTransform::fromScale(1.02, 1.02), tap, canvas).isIdentity());
}
