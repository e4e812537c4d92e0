/*
 * Tests which pixel size a page surface requests for its PDF page, when it requests again, and
 * which image it shows meanwhile. A test makes a model over the fixture's shared caches, hands it
 * a layout through build(), and then finishes or fails the render that reached the fake engine.
 * Zoom rest and the end of writing run on two separate manual clocks, so a test must advance the
 * right one. Renders are addressed by their index in the order they started, and those made to
 * fill a cache count too.
 */
#include "documents/PageZoomSource.h"
#include "documents/PdfPageSurfaceModel.h"
#include "documents/PdfPageWarmup.h"
#include "documents/PdfRasterCache.h"

#include "ink/InkActivity.h"

#include "PdfFakeEngine.h"
#include "support/ManualActivityClock.h"
#include "support/ManualAppClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace notes;
using doctest::FakePdfRenders;
using doctest::openCraftedDocument;
using testing_support::drainPostedEvents;

namespace {

constexpr PdfPageInfo kA4{595, 842};
// Times kRatio this gives 600 x 849 pixels, about 1.008 pixels per point on the A4 page, so at
// zoom 1 the render is exactly as large as the area.
const QSizeF kLayout(400, 566);
constexpr qreal kRatio = 1.5;

// The models and the engine's renderer keep pointers into this object, so it must stay in place
// and outlive each surface made from it. Members that others point to come first: activity takes
// the address of activityClock.
struct SurfaceFixture {
    testing_support::ManualAppClock clock;
    testing_support::ManualActivityClock activityClock;
    InkActivity activity{&activityClock};
    PdfRasterCache cache;
    PdfRasterCache previews{PdfPageWarmup::kPreviewMaxBytes, PdfPageWarmup::kPreviewMaxEntries};
    PdfPreviewChanges changes;
    FakePdfRenders engine;
    PageZoomSource zoom;
    PdfDocumentPtr document = openCraftedDocument(3);
    // Only its address matters: it identifies who is writing in the setWriting calls.
    const int editor = 0;

    PdfPageSurfaceServices services() { return {&cache, &previews, &changes, &activity, engine.renderer()}; }
    std::unique_ptr<PdfPageSurfaceModel> surface(int page = 1, std::optional<int> dpi = std::nullopt) {
        return std::make_unique<PdfPageSurfaceModel>(PdfPageSurfaceInputs{document, page, &zoom, dpi, 1.0}, services());
    }
    // Draining the posted events lets a render that has a free slot reach the engine before the
    // test counts renders.
    void build(PdfPageSurfaceModel& model, int preferenceDpi = 300) {
        model.build(kLayout, kRatio, preferenceDpi);
        drainPostedEvents();
    }
    QSize lastRenderSize() const { return engine.renders.isEmpty() ? QSize() : engine.renders.last().size; }
    // Fills a cache with one finished image. The drain must come before finish(), because the
    // render just started is taken to be the last one in the engine's list; with no free slot, the
    // wrong render would be finished.
    void put(PdfRasterCache& into, int page, QSize size, QRgb colour) {
        QFuture<ImageHandle> loaded = into.load(*document, page, size.width(), size.height(),
                                                engine.render(document, page, size), [] { return true; });
        drainPostedEvents();
        engine.finish(engine.count() - 1, colour);
    }
};

}  // namespace

TEST(PdfPageSurfaceRequest, TheWorkedExamples) {
    const QSizeF area = kLayout * kRatio;
    EXPECT_EQ(area, QSizeF(600, 849));
    EXPECT_EQ(PdfPageSurfaceModel::requestSize(kA4, area, 1, 1, 300), QSize(600, 849));
    EXPECT_EQ(PdfPageSurfaceModel::requestSize(kA4, area, 4, 1, 300), QSize(2400, 3396));
    // Zoom 6 would need 3600 x 5094, but 300 dpi allows 300 / 72 = 4.17 pixels per point: 595 and
    // 842 points give 2479.2 and 3508.3, both rounded up.
    EXPECT_EQ(PdfPageSurfaceModel::requestSize(kA4, area, 6, 1, 300), QSize(2480, 3509));
    EXPECT_EQ(PdfPageSurfaceModel::requestSize(kA4, area, 6, 1, 450), QSize(3600, 5094));
    // At 450 dpi the long side may reach 5120 pixels (6.25 px/pt on small pages).
    EXPECT_EQ(PdfPageSurfaceModel::requestSize(kA4, area, 10, 1, 450), QSize(3619, 5120));
    // Here the dpi limit decides, 100 x 6.25 = 625. On A4 it would allow 842 x 6.25 = 5262 pixels,
    // so there the 5120 limit on the long side takes over and the width follows: 595 x 5120 / 842
    // = 3618.1, rounded up.
    EXPECT_EQ(PdfPageSurfaceModel::requestSize({100, 100}, QSizeF(100, 100), 10, 1, 450), QSize(625, 625));
    EXPECT_EQ(PdfPageSurfaceModel::requestSize(kA4, area, 10, 1, 300).value().height(), 3509);
    // The factor is raised to 0.05 px/pt before the caps.
    EXPECT_EQ(PdfPageSurfaceModel::requestSize(kA4, QSizeF(1, 1), 1, 1, 300), QSize(30, 43));
    // Scale multiplies into the zoom.
    EXPECT_EQ(PdfPageSurfaceModel::requestSize(kA4, area, 2, 2, 300), PdfPageSurfaceModel::requestSize(kA4, area, 4, 1, 300));

    // Nothing for a page or an area without a usable size.
    const double inf = qInf();
    // NaN compares false with every number, so a plain "<= 0" test would let it through; infinity
    // passes a "> 0" test.
    const double nan = qQNaN();
    for (PdfPageInfo page : {PdfPageInfo{0, 842}, PdfPageInfo{595, -1}, PdfPageInfo{inf, 842}, PdfPageInfo{595, nan}})
        EXPECT_FALSE(PdfPageSurfaceModel::requestSize(page, area, 1, 1, 300).has_value());
    for (QSizeF bad : {QSizeF(0, 849), QSizeF(600, -5), QSizeF(inf, 849), QSizeF(600, nan)})
        EXPECT_FALSE(PdfPageSurfaceModel::requestSize(kA4, bad, 1, 1, 300).has_value());

    EXPECT_EQ(PdfPageSurfaceModel::zoomStep(1.0), 1.0);
    // Steps round up to the next half, so the render is never coarser than the zoom asks for.
    EXPECT_EQ(PdfPageSurfaceModel::zoomStep(1.2), 1.5);
    EXPECT_EQ(PdfPageSurfaceModel::zoomStep(1.5), 1.5);
    EXPECT_EQ(PdfPageSurfaceModel::zoomStep(1.51), 2.0);
}

TEST(PdfPageSurfaceModel, FollowsZoomInHalfStepsAfterItRests180Ms) {
    SurfaceFixture f;
    auto model = f.surface();
    int rebuilds = 0;
    QObject::connect(model.get(), &PdfPageSurfaceModel::rebuildNeeded, [&] { ++rebuilds; });
    f.build(*model);
    ASSERT_EQ(f.engine.count(), 1);
    EXPECT_EQ(f.lastRenderSize(), QSize(600, 849));
    f.engine.finish(0);
    EXPECT_EQ(model->image().image().size(), QSize(600, 849));
    // The arrival of the image asks for one rebuild; the zoom step below asks for the second.
    EXPECT_EQ(rebuilds, 1);
    f.build(*model);  // same layout and zoom: nothing
    EXPECT_EQ(f.engine.count(), 1);

    f.zoom.setZoom(1.2);
    f.clock.advance(PdfPageSurfaceModel::kZoomRestMs - 1);
    EXPECT_EQ(model->zoomInUse(), 1.0);
    f.clock.advance(1);
    EXPECT_EQ(model->zoomInUse(), 1.5);
    EXPECT_EQ(rebuilds, 2);
    f.build(*model);
    ASSERT_EQ(f.engine.count(), 2);
    // 849 x 1.5 = 1273.5, rounded up.
    EXPECT_EQ(f.lastRenderSize(), QSize(900, 1274));

    f.zoom.setZoom(1.4);
    // 1.4 rounds up to 1.5, the step already in use, so there is nothing to wait for.
    EXPECT_FALSE(model->isZoomTimerPending());
    f.clock.advance(1000);
    f.build(*model);
    EXPECT_EQ(f.engine.count(), 2);
    EXPECT_EQ(model->zoomInUse(), 1.5);

    // The older image stays until the view drew the new one.
    f.engine.finish(1);
    EXPECT_EQ(model->image().image().size(), QSize(900, 1274));
    EXPECT_EQ(model->retiredImages(), 1);
    model->frameDrawn();
    EXPECT_EQ(model->retiredImages(), 0);
}

TEST(PdfPageSurfaceModel, AZoomChangeWhileWritingStartsNoTimerAndIsTakenUpWhenWritingEnds) {
    SurfaceFixture f;
    auto model = f.surface();
    f.build(*model);
    f.activity.setWriting(&f.editor, true);
    f.zoom.setZoom(2.2);
    EXPECT_FALSE(model->isZoomTimerPending());
    f.clock.advance(5000);
    EXPECT_EQ(model->zoomInUse(), 1.0);

    f.activity.setWriting(&f.editor, false);
    // The end of writing counts only after the release delay, which runs on the activity clock;
    // the zoom's own rest then starts afresh on the other clock.
    f.activityClock.advance(InkActivity::kReleaseDelay);
    EXPECT_TRUE(model->isZoomTimerPending());
    // Writing again before the zoom rested: the timer goes, nothing changes.
    f.activity.setWriting(&f.editor, true);
    f.clock.advance(PdfPageSurfaceModel::kZoomRestMs);
    EXPECT_EQ(model->zoomInUse(), 1.0);
    // With the last argument true the writing ends without the release delay: the activity clock
    // is not advanced here, yet the zoom rest runs. 2.2 rounds up to 2.5.
    f.activity.setWriting(&f.editor, false, true);
    f.clock.advance(PdfPageSurfaceModel::kZoomRestMs);
    EXPECT_EQ(model->zoomInUse(), 2.5);
}

TEST(PdfPageSurfaceModel, TheQualityPreferenceAppliesWithoutADpiOfItsOwn) {
    SurfaceFixture f;
    f.zoom.setZoom(6);
    auto model = f.surface();
    // A new surface takes the current zoom at once, without the rest period.
    EXPECT_EQ(model->zoomInUse(), 6.0);
    f.build(*model, 300);
    EXPECT_EQ(model->lastRequestedSize(), QSize(2480, 3509));
    f.build(*model, 450);
    EXPECT_EQ(model->lastRequestedSize(), QSize(3600, 5094));
    EXPECT_EQ(f.engine.count(), 2);

    auto own = f.surface(2, 144);
    f.build(*own, 450);
    // The surface's own 144 dpi wins over the preference of 450: 595 x 2 = 1190 and 842 x 2 =
    // 1684.
    EXPECT_EQ(own->lastRequestedSize(), QSize(1190, 1684));  // 2 px/pt
}

TEST(PdfPageSurfaceModel, APageSwitchShowsTheNewPagesCachedImageOrNothingNeverTheOldOne) {
    SurfaceFixture f;
    f.put(f.previews, 2, QSize(136, 192), 0xff00ff00);
    f.put(f.cache, 3, QSize(300, 424), 0xff0000ff);
    auto model = f.surface(1);
    EXPECT_TRUE(model->image().isNull());
    f.build(*model);
    // Not 0: the two put() calls above already used the first two indexes.
    const qsizetype pageOneRender = f.engine.count() - 1;

    model->update(PdfPageSurfaceInputs{f.document, 2, &f.zoom, std::nullopt, 1.0});
    EXPECT_EQ(model->image().image().pixel(0, 0), 0xff00ff00u);  // the preview
    model->update(PdfPageSurfaceInputs{f.document, 3, &f.zoom, std::nullopt, 1.0});
    // The cached image is 300 x 424, smaller than the layout asks for, and is shown all the same.
    EXPECT_EQ(model->image().image().pixel(0, 0), 0xff0000ffu);  // the sharp render
    // Page 1's render arrives late: not shown.
    f.engine.finish(pageOneRender, 0xffff0000);
    EXPECT_EQ(model->image().image().pixel(0, 0), 0xff0000ffu);
    PdfDocumentPtr other = openCraftedDocument(1);
    // The page number is the same as at the start but the document differs, so images of the old
    // document must not match.
    model->update(PdfPageSurfaceInputs{other, 1, &f.zoom, std::nullopt, 1.0});
    EXPECT_TRUE(model->image().isNull());

    // A preview arriving later shows on a surface with no image, not on one that has one.
    f.document = other;
    f.put(f.previews, 1, QSize(136, 192), 0xff123456);
    f.changes.raise();
    EXPECT_EQ(model->image().image().pixel(0, 0), 0xff123456u);
}

TEST(PdfPageSurfaceModel, FailedRendersAskAgainAndADisposedSurfacesQueuedRenderNeverRuns) {
    SurfaceFixture f;
    auto model = f.surface();
    f.build(*model);
    f.engine.fail(0);
    // Forgetting the requested size is what lets the next build with the same layout ask again;
    // otherwise it would count as already requested.
    EXPECT_FALSE(model->lastRequestedSize().has_value());
    f.build(*model);
    ASSERT_EQ(f.engine.count(), 2);
    // A render that ends without an image is treated like a failed one.
    f.engine.finishNone(1);
    f.build(*model);
    ASSERT_EQ(f.engine.count(), 3);
    f.engine.finish(2);
    EXPECT_FALSE(model->image().isNull());

    // Both slots busy: the next surface's render waits, then its surface goes.
    const qint64 pixelsBefore = ImageHandle::livePixels();
    QFuture<void> slot1 = f.cache.acquire();
    QFuture<void> slot2 = f.cache.acquire();
    auto queued = f.surface(2);
    f.build(*queued);
    EXPECT_EQ(f.cache.waitingForSlot(), 1);
    queued.reset();
    // The freed slot would go to the waiting render, but its surface is gone, so the engine's
    // count stays at 3 and the slot is not kept.
    f.cache.release();
    drainPostedEvents();
    EXPECT_EQ(f.engine.count(), 3);
    f.cache.release();
    EXPECT_EQ(f.cache.runningRenders(), 0);
    EXPECT_EQ(ImageHandle::livePixels(), pixelsBefore);

    // A render under way when its surface goes is thrown away on arrival.
    auto leaving = f.surface(3);
    f.build(*leaving);
    ASSERT_EQ(f.engine.count(), 4);
    leaving->dispose();
    f.engine.finish(3);
    EXPECT_TRUE(leaving->image().isNull());
}
