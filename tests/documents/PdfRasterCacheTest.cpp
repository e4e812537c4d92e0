/*
 * Checks how PdfRasterCache serves, shares, queues and evicts page images, with a fake engine that
 * holds each render until the test ends it. A request passes through the fixture's load(), which
 * hands the cache a render function and drains events, so a render that can start has been
 * recorded by the engine on return. The test then finishes or fails it by index, in the order the
 * renders started, and looks at the future and at the cache's counters. At most two renders run at
 * a time, so a test that starts a third must free a slot first.
 */
#include "documents/PdfPageWarmup.h"
#include "documents/PdfRasterCache.h"

#include "PdfFakeEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace notes;
using doctest::FakePdfRenders;
using doctest::openCraftedDocument;
using testing_support::drainPostedEvents;

namespace {

// Holds one cache, one engine and a four-page document. The budgets default to those of the shared
// cache and are set small where eviction is tested.
struct CacheFixture {
    PdfRasterCache cache;
    FakePdfRenders engine;
    PdfDocumentPtr document = openCraftedDocument(4);

    explicit CacheFixture(qint64 maxBytes = PdfRasterCache::kSharedMaxBytes,
                          int maxEntries = PdfRasterCache::kSharedMaxEntries)
        : cache(maxBytes, maxEntries) {}

    // The wanted callback defaults to true, so a request stays alive unless a test says otherwise.
    // Without a document in from, the fixture's own is used.
    QFuture<ImageHandle> load(int page, QSize size, PdfRasterCache::Wanted wanted = [] { return true; },
                              const PdfDocumentPtr& from = nullptr) {
        const PdfDocumentPtr& doc = from ? from : document;
        QFuture<ImageHandle> future =
            cache.load(*doc, page, size.width(), size.height(), engine.render(doc, page, size), std::move(wanted));
        drainPostedEvents();
        return future;
    }
    // Loads and renders the page at the size at once.
    void fill(int page, QSize size, QRgb colour = 0xff336699) {
        // Needs a request that starts a render at once. If the cache answered it or it had to wait
        // for a slot, the last index would belong to some other render.
        QFuture<ImageHandle> future = load(page, size);
        engine.finish(engine.count() - 1, colour);
        ASSERT_TRUE(future.isFinished());
    }
};

// Returns an invalid size for an unfinished future, because result() would block and the test
// would hang instead of failing.
QSize sizeOf(QFuture<ImageHandle> future) {
    EXPECT_TRUE(future.isFinished());
    return future.isFinished() ? future.result().image().size() : QSize();
}

}  // namespace

TEST(PdfRasterCache, ALargerEntryServesSmallerRequestsAndALargerRequestRendersAndReplacesIt) {
    CacheFixture f;
    f.fill(1, QSize(800, 600));
    // Four bytes are counted per pixel, here 1,920,000.
    EXPECT_EQ(f.cache.bytesHeld(), 800 * 600 * 4);

    QFuture<ImageHandle> smaller = f.load(1, QSize(400, 300));
    // The smaller request gets the 800 × 600 image as it is, not a scaled copy, so the caller has
    // to scale when drawing.
    EXPECT_EQ(sizeOf(smaller), QSize(800, 600));
    EXPECT_EQ(f.engine.count(), 1);

    QFuture<ImageHandle> larger = f.load(1, QSize(1000, 750));
    ASSERT_EQ(f.engine.count(), 2);
    EXPECT_FALSE(larger.isFinished());
    f.engine.finish(1);
    EXPECT_EQ(sizeOf(larger), QSize(1000, 750));
    // The larger image takes the place of the older one for the same page, so the bytes held are
    // 3,000,000 and not the sum of both.
    EXPECT_EQ(f.cache.entryCount(), 1);
    EXPECT_EQ(f.cache.bytesHeld(), 1000 * 750 * 4);
    // The replaced image is gone once its clones are.
    smaller = {};
    larger = {};
    EXPECT_EQ(f.cache.cachedSize(*f.document, 1), QSize(1000, 750));
}

TEST(PdfRasterCache, EqualRequestsShareOneRenderWhichIsSkippedWhenNobodyWantsItAnyMore) {
    CacheFixture f;
    QFuture<ImageHandle> a = f.load(1, QSize(100, 100));
    // The second request joins the render that is already running, so the engine still has one.
    QFuture<ImageHandle> b = f.load(1, QSize(100, 100));
    ASSERT_EQ(f.engine.count(), 1);
    f.engine.finish(0);
    EXPECT_EQ(sizeOf(a), QSize(100, 100));
    EXPECT_EQ(sizeOf(b), QSize(100, 100));
    EXPECT_EQ(f.cache.rendersInFlight(), 0);

    // Both slots busy; two callers of page 2 stop wanting it before a slot frees.
    QFuture<ImageHandle> busy1 = f.load(3, QSize(50, 50));
    QFuture<ImageHandle> busy2 = f.load(4, QSize(50, 50));
    bool wantedA = true;
    bool wantedB = true;
    QFuture<ImageHandle> c = f.load(2, QSize(100, 100), [&] { return wantedA; });
    QFuture<ImageHandle> d = f.load(2, QSize(100, 100), [&] { return wantedB; });
    // Both callers of page 2 share one place in the queue.
    EXPECT_EQ(f.cache.waitingForSlot(), 1);
    wantedA = wantedB = false;
    // Render 1 is page 3. Its slot goes to page 2, which is dropped because neither caller wants
    // it; one caller still wanting it would be enough to go against the skip.
    f.engine.finish(1);
    ASSERT_TRUE(c.isFinished() && d.isFinished());
    EXPECT_TRUE(c.result().isNull());
    EXPECT_TRUE(d.result().isNull());
    EXPECT_EQ(f.engine.count(), 3);  // page 2 never rendered
    f.engine.finish(2);
    EXPECT_EQ(f.cache.runningRenders(), 0);
}

TEST(PdfRasterCache, TheThirdOfThreeRendersWaitsForASlot) {
    CacheFixture f;
    QFuture<ImageHandle> r1 = f.load(1, QSize(10, 10));
    QFuture<ImageHandle> r2 = f.load(2, QSize(10, 10));
    QFuture<ImageHandle> r3 = f.load(3, QSize(10, 10));
    EXPECT_EQ(f.engine.count(), 2);
    EXPECT_EQ(f.cache.runningRenders(), 2);
    // Render 1 is page 2. Finishing it before page 1 shows that either slot can let the waiting
    // page in.
    f.engine.finish(1);
    ASSERT_EQ(f.engine.count(), 3);
    EXPECT_EQ(f.engine.renders[2].page, 3);
    EXPECT_EQ(f.cache.runningRenders(), 2);  // the slot passed on
    f.engine.finish(0);
    f.engine.finish(2);
    EXPECT_EQ(f.cache.runningRenders(), 0);
    EXPECT_EQ(f.cache.entryCount(), 3);
}

TEST(PdfRasterCache, FailuresAndEmptyRendersStoreNothingAndKeepTheOlderEntry) {
    CacheFixture f;
    f.fill(1, QSize(100, 100), 0xff00ff00);
    QFuture<ImageHandle> none = f.load(1, QSize(200, 200));
    // The render ends without an image. The caller then gets the smaller stored entry instead of
    // nothing.
    f.engine.finishNone(1);
    EXPECT_EQ(sizeOf(none), QSize(100, 100));  // the entry the cache already had
    QFuture<ImageHandle> failing = f.load(1, QSize(200, 200));
    QFuture<ImageHandle> joined = f.load(1, QSize(200, 200));
    // Render 2 serves both callers, so its exception reaches both futures. The slot and the
    // in-flight record must be released as well, or later loads would stall or join a dead render.
    f.engine.fail(2);
    EXPECT_THROW(failing.result(), std::runtime_error);
    EXPECT_THROW(joined.result(), std::runtime_error);
    EXPECT_EQ(f.cache.cachedSize(*f.document, 1), QSize(100, 100));
    EXPECT_EQ(f.cache.runningRenders(), 0);
    EXPECT_EQ(f.cache.rendersInFlight(), 0);
}

TEST(PdfRasterCache, ClearDuringARenderDisposesItsResult) {
    CacheFixture f;
    // The pixel count is static and may include images from elsewhere, so only a return to the
    // starting value is checked.
    const qint64 pixelsBefore = ImageHandle::livePixels();
    QFuture<ImageHandle> loading = f.load(1, QSize(100, 100));
    f.cache.clear();
    EXPECT_EQ(f.cache.generation(), 1);
    f.engine.finish(0);
    // clear() raised the generation while the render was running, so its late result is neither
    // stored nor handed to the caller.
    EXPECT_TRUE(loading.result().isNull());
    EXPECT_EQ(f.cache.entryCount(), 0);
    EXPECT_EQ(f.cache.bytesHeld(), 0);
    EXPECT_EQ(f.cache.runningRenders(), 0);
    loading = {};
    f.engine.renders.clear();  // the engine's own reference to its result
    EXPECT_EQ(ImageHandle::livePixels(), pixelsBefore);
}

TEST(PdfRasterCache, EvictsLeastRecentlyUsedByEntriesAndBytesButKeepsASingleOversizedImage) {
    // The two budgets of the application's caches.
    PdfRasterCache shared;
    EXPECT_EQ(shared.maxBytes(), 64 * 1024 * 1024);
    EXPECT_EQ(shared.maxEntries(), 16);
    EXPECT_EQ(PdfRasterCache::shared().maxBytes(), 64 * 1024 * 1024);
    EXPECT_EQ(PdfPageWarmup::previews().maxBytes(), 48 * 1024 * 1024);
    EXPECT_EQ(PdfPageWarmup::previews().maxEntries(), 512);

    CacheFixture byCount(1'000'000, 3);
    // The fourth page exceeds the limit of 3 entries, and page 1, the oldest, is dropped.
    for (int page = 1; page <= 4; ++page)
        byCount.fill(page, QSize(10, 10));
    EXPECT_EQ(byCount.cache.entryCount(), 3);
    EXPECT_FALSE(byCount.cache.cachedSize(*byCount.document, 1).isValid());

    // A lookup makes page 2 the most recent: page 3 goes next.
    EXPECT_FALSE(byCount.cache.lookup(*byCount.document, 2).isNull());
    // From oldest to newest the order is now 3, 4, 2, so adding page 1 pushes out page 3.
    byCount.fill(1, QSize(10, 10));
    EXPECT_TRUE(byCount.cache.cachedSize(*byCount.document, 2).isValid());
    EXPECT_FALSE(byCount.cache.cachedSize(*byCount.document, 3).isValid());

    // The budget is 80,000 bytes, exactly two images of 100 × 100. Being full is allowed; only
    // going over evicts.
    CacheFixture byBytes(100 * 100 * 4 * 2, 512);
    byBytes.fill(1, QSize(100, 100));
    byBytes.fill(2, QSize(100, 100));
    EXPECT_EQ(byBytes.cache.entryCount(), 2);
    // This image takes 40,400 bytes. Together with page 2 that makes 80,400, still over the
    // budget, so both older pages go.
    byBytes.fill(3, QSize(100, 101));
    EXPECT_EQ(byBytes.cache.entryCount(), 1);
    byBytes.fill(4, QSize(500, 500));  // alone over the budget
    EXPECT_EQ(byBytes.cache.entryCount(), 1);
    EXPECT_EQ(byBytes.cache.cachedSize(*byBytes.document, 4), QSize(500, 500));
}

TEST(PdfRasterCache, ADocumentOpenedAfterAnotherIsGoneNeverGetsItsPixels) {
    CacheFixture f;
    PdfDocumentPtr first = openCraftedDocument();
    f.load(1, QSize(20, 20), [] { return true; }, first);
    f.engine.finish(0, 0xffff0000);
    // The document is disposed and released before the next one is opened, so that its memory can
    // be reused.
    first->dispose();
    first.reset();
    // The next document may well get the freed one's address; its key is its serial.
    PdfDocumentPtr second = openCraftedDocument();
    EXPECT_TRUE(f.cache.lookup(*second, 1).isNull());
    QFuture<ImageHandle> loaded = f.load(1, QSize(20, 20), [] { return true; }, second);
    ASSERT_EQ(f.engine.count(), 2);
    // Blue against the red of the first document: the pixel shows which render the image came
    // from.
    f.engine.finish(1, 0xff0000ff);
    EXPECT_EQ(loaded.result().image().pixel(0, 0), 0xff0000ffu);
}
