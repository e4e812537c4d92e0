/*
 * Drives PdfPageWarmup through its loop with manual clocks and a fake engine, so a test decides
 * when time passes and when a render ends. The pattern is to advance the app clock, drain posted
 * events so the loop can react, then finish or fail a recorded render by its index. Finished
 * previews land in the test's own cache and raise the change counter, which the assertions read
 * back together with page order and sizes. Two clocks are in play: one times the loop's waits, the
 * other belongs to the writing signal.
 */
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

// A warm-up on a cache, clock, writing signal and engine of the test's own. Each page
// is rendered when the test says so.
struct WarmupFixture {
    // Declaration order matters: activity takes the address of activityClock, and warmup is given
    // pointers to the cache, activity and changes, so it comes after them and is destroyed before
    // them.
    testing_support::ManualAppClock clock;
    testing_support::ManualActivityClock activityClock;
    InkActivity activity{&activityClock};
    PdfRasterCache cache{PdfPageWarmup::kPreviewMaxBytes, PdfPageWarmup::kPreviewMaxEntries};
    PdfPreviewChanges changes;
    FakePdfRenders engine;
    PdfDocumentPtr document;
    std::unique_ptr<PdfPageWarmup> warmup;
    // Only its address is used, as the identity of the writer passed to setWriting.
    const int editor = 0;

    explicit WarmupFixture(int pages, QSizeF points = QSizeF(595, 842)) : document(openCraftedDocument(pages, points)) {
        warmup = std::make_unique<PdfPageWarmup>(
            document, PdfPageWarmup::Services{&cache, &activity, &changes, engine.renderer()});
    }
    // Lets the loop reach its next render (or its end) and finishes that render.
    void renderNext() {
        clock.advance(PdfPageWarmup::kPageDelayMs);
        drainPostedEvents();
        // The newest render has the last index. The guard keeps that index from becoming -1 when
        // nothing has been started yet.
        const qsizetype before = engine.count();
        ASSERT_GT(before, 0);
        engine.finish(before - 1);
    }
    void start() {
        clock.advance(PdfPageWarmup::kStartDelayMs);
        drainPostedEvents();
    }
};

}  // namespace

TEST(PdfPageWarmup, TakesPagesNearestTheFocusFirstThenFromTheCursorWithNearAndFarSizes) {
    WarmupFixture f(30);
    EXPECT_EQ(f.warmup->prioritize(10), 10);
    // One millisecond short of the start delay, so no render may have begun.
    f.clock.advance(PdfPageWarmup::kStartDelayMs - 1);
    drainPostedEvents();
    EXPECT_EQ(f.engine.count(), 0);
    f.start();
    ASSERT_EQ(f.engine.count(), 1);
    f.engine.finish(0);
    for (int i = 1; i < 30; ++i) {
        // Nothing starts before the 12 ms pause is over.
        f.clock.advance(PdfPageWarmup::kPageDelayMs - 1);
        drainPostedEvents();
        ASSERT_EQ(f.engine.count(), i);
        f.clock.advance(1);
        drainPostedEvents();
        ASSERT_EQ(f.engine.count(), i + 1);
        f.engine.finish(i);
    }
    // Neighbours alternate after and before the focus out to a distance of 8, which is pages 18
    // and 2. The rest follow in ascending order, so page 1 comes before 19.
    QList<int> expected{10, 11, 9, 12, 8, 13, 7, 14, 6, 15, 5, 16, 4, 17, 3, 18, 2, 1};
    for (int page = 19; page <= 30; ++page)
        expected.append(page);
    EXPECT_EQ(f.engine.pages(), expected);
    for (const FakePdfRenders::Render& render : f.engine.renders) {
        // Near means at most 4 pages from the focus and gives a long side of 512, otherwise 192.
        // For 595 × 842 points the widths are 595 * 512 / 842 = 361.8, rounded to 362, and 135.7,
        // rounded to 136.
        const bool near = render.page >= 6 && render.page <= 14;
        EXPECT_EQ(render.size, near ? QSize(362, 512) : QSize(136, 192)) << render.page;
    }
    EXPECT_EQ(f.changes.value(), 30);
    // After the last page the loop still takes one more pause before done() finishes.
    f.clock.advance(PdfPageWarmup::kPageDelayMs);
    drainPostedEvents();
    EXPECT_TRUE(f.warmup->done().isFinished());
    EXPECT_EQ(f.cache.entryCount(), 30);
}

TEST(PdfPageWarmup, FollowsANewFocusAtOnceAndWaitsWhileInkIsBusy) {
    WarmupFixture f(30);
    f.warmup->prioritize(10);
    f.start();
    f.engine.finish(0);
    for (int i = 0; i < 4; ++i)
        f.renderNext();
    EXPECT_EQ(f.engine.pages(), (QList<int>{10, 11, 9, 12, 8}));
    // The next page around the old focus would have been 13; the new focus replaces that choice
    // without a restart.
    f.warmup->prioritize(25);

    // Writing: no page starts, in steps of 80 ms.
    f.activity.setWriting(&f.editor, true);
    f.clock.advance(PdfPageWarmup::kPageDelayMs + 3 * PdfPageWarmup::kBusyDelayMs);
    drainPostedEvents();
    EXPECT_EQ(f.engine.count(), 5);
    // The third argument ends the busy state at once. The activity clock is not advanced here, so
    // a release delay could not run out.
    f.activity.setWriting(&f.editor, false, true);
    f.clock.advance(PdfPageWarmup::kBusyDelayMs);
    drainPostedEvents();
    ASSERT_EQ(f.engine.count(), 6);
    f.engine.finish(5);
    for (int i = 0; i < 4; ++i)
        f.renderNext();
    EXPECT_EQ(f.engine.pages().mid(5), (QList<int>{25, 26, 24, 27, 23}));
    EXPECT_EQ(f.engine.renders[5].size.height(), 512);  // near the new focus
    EXPECT_EQ(f.engine.renders[3].size.height(), 512);  // page 12, near the old one
    f.warmup.reset();
}

TEST(PdfPageWarmup, PrioritizeClampsOneDocumentPageIsRenderedOnceAndDisposeEndsTheLoop) {
    {
        WarmupFixture f(12);
        EXPECT_EQ(f.warmup->prioritize(0), 1);
        EXPECT_EQ(f.warmup->prioritize(1000), 12);
    }
    {
        WarmupFixture f(1);
        f.start();
        ASSERT_EQ(f.engine.count(), 1);
        f.engine.finish(0);
        f.clock.advance(1000);
        drainPostedEvents();
        EXPECT_EQ(f.engine.count(), 1);
        EXPECT_TRUE(f.warmup->done().isFinished());
    }
    {
        // Disposed while its page waits for a render slot: skipped, no notification.
        WarmupFixture f(5);
        // Two acquires use up both render slots, so the warm-up's first page has to queue.
        QFuture<void> s1 = f.cache.acquire();
        QFuture<void> s2 = f.cache.acquire();
        f.start();
        EXPECT_EQ(f.cache.waitingForSlot(), 1);
        f.warmup->dispose();
        // dispose() alone does not finish the loop while a page is queued. A slot is freed first
        // so that page can be dropped, then the page pause runs out.
        EXPECT_FALSE(f.warmup->done().isFinished());
        f.cache.release();
        drainPostedEvents();
        f.clock.advance(PdfPageWarmup::kPageDelayMs);
        drainPostedEvents();
        EXPECT_TRUE(f.warmup->done().isFinished());
        EXPECT_EQ(f.engine.count(), 0);
        EXPECT_EQ(f.changes.value(), 0);
        f.cache.release();
    }
    {
        // Disposed during its first wait: done as soon as the wait is over.
        WarmupFixture f(5);
        f.warmup->dispose();
        f.start();
        EXPECT_TRUE(f.warmup->done().isFinished());
        EXPECT_EQ(f.engine.count(), 0);
    }
}

TEST(PdfPageWarmup, APageThatFailsIsSkippedAndSizesFollowTheLongSide) {
    testing_support::ManualAppClock clock;
    testing_support::ManualActivityClock activityClock;
    InkActivity activity{&activityClock};
    PdfRasterCache cache{PdfPageWarmup::kPreviewMaxBytes, PdfPageWarmup::kPreviewMaxEntries};
    PdfPreviewChanges changes;
    FakePdfRenders engine;
    // Nothing is prioritized, so the loop starts at page 1. All three pages are near enough for
    // the long side of 512: 200 × 100 becomes 512 × 256.
    PdfDocumentPtr document = openCraftedDocument({QSizeF(200, 100), QSizeF(300, 300), QSizeF(100, 200)});
    PdfPageWarmup warmup(document, {&cache, &activity, &changes, engine.renderer()});
    clock.advance(PdfPageWarmup::kStartDelayMs);
    drainPostedEvents();
    ASSERT_EQ(engine.count(), 1);
    EXPECT_EQ(engine.renders[0].size, QSize(512, 256));
    engine.fail(0);
    clock.advance(PdfPageWarmup::kPageDelayMs);
    drainPostedEvents();
    ASSERT_EQ(engine.count(), 2);
    engine.finish(1);
    clock.advance(PdfPageWarmup::kPageDelayMs);
    drainPostedEvents();
    ASSERT_EQ(engine.count(), 3);
    EXPECT_EQ(engine.renders[2].size, QSize(256, 512));
    engine.finish(2);
    clock.advance(PdfPageWarmup::kPageDelayMs);
    drainPostedEvents();
    EXPECT_TRUE(warmup.done().isFinished());
    EXPECT_EQ(cache.entryCount(), 2);

    EXPECT_FALSE(PdfPageWarmup::previewSize({0, 842}, 512).has_value());
    EXPECT_FALSE(PdfPageWarmup::previewSize({qInf(), 842}, 512).has_value());
    // The short side would be 1 * 192 / 5000 = 0.04 and is raised to 1, so the size is never
    // empty.
    EXPECT_EQ(PdfPageWarmup::previewSize({1, 5000}, 192), QSize(1, 192));
}
