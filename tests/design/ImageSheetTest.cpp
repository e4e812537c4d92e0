/*
 * Checks the sheet that shows a single image in a glass dialog, and the viewer inside it that
 * zooms and pans. The sheet tests open it in the fixture's 1280 by 800 window, advance the
 * fixture's driver and then look up the dialog or the viewer among the window's children. The last
 * test builds a viewer in a window of its own and follows the image's rectangle through zooming,
 * panning and a wheel event.
 */
#include "design/FormSheetFixture.h"
#include "design/GlassDialog.h"
#include "design/NotesImageSheet.h"

#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/support/KitTestSupport.h"

#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace notes;
using notes::testing::FormSheetFixture;
using testing_support::turnEventLoop;

namespace {

// A QImage made from a size and format starts with undefined pixels, so it is filled before use.
QImage sample(QSize size = QSize(400, 200)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGreen);
    return image;
}

class ImageSheetTest : public FormSheetFixture {
protected:
    ImageSheetTest() : FormSheetFixture(QSize(1280, 800)) {}

    // Finds the first viewer in the window, or null if there is none, so a test that opens several
    // sheets must remove one before opening the next.
    NotesImageViewer* viewer() const { return window->findChild<NotesImageViewer*>(); }
};

}  // namespace

TEST_F(ImageSheetTest, TheSheetHoldsAFlatDialogWithTheImageAndACloseButton) {
    auto future = showNotesImageSheet(pageContent, sample(), QStringLiteral("画像"));
    driver.advanceBy(400);
    auto dialog = window->findChild<GlassDialog*>(QStringLiteral("notes-image-sheet"));
    ASSERT_TRUE(dialog);
    const GlassDialogOptions& o = dialog->options();
    EXPECT_EQ(o.title, QStringLiteral("画像"));
    EXPECT_TRUE(o.showHeader);
    EXPECT_TRUE(o.showHandle);
    EXPECT_TRUE(o.actions.isEmpty());
    EXPECT_FALSE(o.sheetScroll);
    EXPECT_FALSE(o.scrollable);
    EXPECT_EQ(o.maxWidth, 900);
    EXPECT_EQ(o.maxHeight, 850);
    EXPECT_TRUE(o.fullScreenOnPhone && o.expand && o.plainBackground);
    EXPECT_EQ(o.padding, QMarginsF());
    EXPECT_EQ(dialog->actionsArea(), nullptr);
    // The image fills the card below the header, edge to edge.
    ASSERT_TRUE(viewer());
    // Equal widths mean that no padding is left between the card and the image view.
    EXPECT_EQ(viewer()->width(), dialog->card()->width());

    auto close = qobject_cast<series::SeriesGlassIconButton*>(o.trailing);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->options().tooltip, QStringLiteral("画像を閉じる"));
    // The callback is run directly, without a pointer. It must close the sheet and complete the
    // future that opening it returned.
    close->options().onPressed();
    turnEventLoop();
    ASSERT_TRUE(future.isFinished());
    // Dismissing the sheet yields no value. The finished state is asserted first because result()
    // would wait on a future still running.
    EXPECT_FALSE(future.result().isValid());
}

TEST_F(ImageSheetTest, ZoomStaysWithinTheGivenScales) {
    const struct {
        std::optional<std::pair<double, double>> scales;  // max, min; none: the defaults
        double min, max;
    } cases[] = {{std::nullopt, 1, 5}, {std::pair{6.0, 0.5}, 0.5, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        if (c.scales)
            showNotesImageSheet(pageContent, sample(), QStringLiteral("囲った範囲"), c.scales->first, c.scales->second);
        else
            showNotesImageSheet(pageContent, sample(), QStringLiteral("画像"));
        driver.advanceBy(400);
        NotesImageViewer* view = viewer();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->scale(), 1.0);
        const QPointF centre = QRectF(view->rect()).center();
        // Both requests lie far outside the range and are clamped to its ends, not ignored.
        view->zoomTo(100, centre);
        EXPECT_EQ(view->scale(), c.max);
        view->zoomTo(0.01, centre);
        EXPECT_EQ(view->scale(), c.min);
        // Takes this case's sheet away; otherwise viewer() could find the old one in the next
        // case.
        navigator->removeRoute(navigator->top());
        turnEventLoop();
    }
}

TEST(NotesImageViewerTest, ZoomKeepsThePointUnderTheFocusAndPanningNeverLeavesAGap) {
    QWidget window;
    // Scale 1 means fitted to the view: the 400 by 200 image fills the width of the 400 by 400
    // view and leaves (400 - 200) / 2 = 100 pixels above and below.
    auto view = new NotesImageViewer(sample(QSize(400, 200)), 1, 5, &window);
    view->resize(400, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(view->imageRect(), QRectF(0, 100, 400, 200));  // fitted and centred

    // The image point under (300, 150) stays there.
    const QPointF focus(300, 150);
    const QRectF before = view->imageRect();
    // The focus as a share of the image: 300 / 400 = 0.75 across and (150 - 100) / 200 = 0.25
    // down. At scale 3 that puts the image's left edge at 300 - 0.75 * 1200 = -600 and its top at
    // 150 - 0.25 * 600 = 0, which still covers the view, so no clamping disturbs the check.
    const QPointF relative((focus.x() - before.left()) / before.width(), (focus.y() - before.top()) / before.height());
    view->zoomTo(3, focus);
    const QRectF after = view->imageRect();
    EXPECT_EQ(after.size(), QSizeF(1200, 600));
    EXPECT_NEAR(after.left() + relative.x() * after.width(), focus.x(), 1e-9);
    EXPECT_NEAR(after.top() + relative.y() * after.height(), focus.y(), 1e-9);

    // Panned far, the image's edges stop at the view's edges.
    view->panBy(QPointF(5000, 5000));
    EXPECT_EQ(view->imageRect().topLeft(), QPointF(0, 0));
    view->panBy(QPointF(-5000, -5000));
    // With the bottom right corners together, the 1200 by 600 image has its top left at (-800,
    // -200).
    EXPECT_EQ(view->imageRect().bottomRight(), QPointF(400, 400));

    // The wheel zooms about the cursor, one notch by 1.2.
    view->zoomTo(1, QPointF(200, 200));
    QWheelEvent wheel(QPointF(200, 200), view->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    // An angle delta of 120 is one wheel notch. The image is now 480 by 240 and remains centred.
    EXPECT_DOUBLE_EQ(view->scale(), 1.2);
    EXPECT_EQ(view->imageRect().center(), QPointF(200, 200));
}
