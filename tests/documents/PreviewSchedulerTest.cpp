#include "documents/PreviewScheduler.h"
#include "documents/RenderNotePage.h"

#include "ink/InkActivity.h"
#include "model/Ink.h"
#include "model/NotePage.h"

#include "documents/PageVisualRevision.h"

#include "engine/Futures.h"

#include "support/ManualActivityClock.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QPromise>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace notes;
using namespace std::chrono_literals;
using testing_support::drainPostedEvents;

namespace {

PreviewKey key(int n) {
    PreviewKey key;
    key.kind = QStringLiteral("adjacent");
    key.page = QStringLiteral("p%1").arg(n);
    return key;
}

QByteArray bytesOf(qsizetype size, char fill = 'x') {
    return QByteArray(size, fill);
}

// A scheduler on a writing signal of its own, with renders that the test finishes by
// hand, and a log of the renders in the order they started.
struct SchedulerFixture {
    testing_support::ManualActivityClock clock;
    InkActivity activity{&clock};
    PreviewScheduler scheduler{&activity};
    QStringList started;
    std::map<QString, std::shared_ptr<QPromise<QByteArray>>> pending;
    const int editor = 0;

    // A render that logs its start and waits for finish(name).
    PreviewRender render(const QString& name) {
        return [this, name] {
            started.append(name);
            auto promise = engine::startedPromise<QByteArray>();
            pending[name] = promise;
            return promise->future();
        };
    }
    void finish(const QString& name, const QByteArray& bytes) {
        engine::finishWith(pending.at(name), bytes);
        drainPostedEvents();
    }
    void fail(const QString& name) {
        pending.at(name)->setException(std::make_exception_ptr(std::runtime_error("render failed")));
        pending.at(name)->finish();
        drainPostedEvents();
    }
    static PreviewWanted always() {
        return [] { return true; };
    }
    void write() { activity.setWriting(&editor, true); }
    void stopWriting() {
        activity.setWriting(&editor, false);
        clock.advance(InkActivity::kReleaseDelay);
    }
};

template <typename T>
bool failedWithNotNeeded(QFuture<T> future) {
    try {
        engine::takeResult(future);
    } catch (const PreviewNotNeeded&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace

TEST(PreviewSchedulerQueue, RendersOneJobAtATimeFromTheEventLoopAndSharesOneRenderPerKey) {
    SchedulerFixture f;
    QFuture<QByteArray> first = f.scheduler.request(key(1), f.render("a"), f.always());
    QFuture<QByteArray> second = f.scheduler.request(key(1), f.render("again"), f.always());
    QFuture<QByteArray> other = f.scheduler.request(key(2), f.render("b"), f.always());
    // Never inside the call that asked.
    EXPECT_TRUE(f.started.isEmpty());
    EXPECT_TRUE(f.scheduler.isTimerPending());

    drainPostedEvents();
    EXPECT_EQ(f.started, QStringList{"a"});
    EXPECT_TRUE(f.scheduler.isRunning());

    f.finish("a", "png-a");
    ASSERT_TRUE(first.isFinished() && second.isFinished());
    EXPECT_EQ(first.result(), QByteArray("png-a"));
    EXPECT_EQ(second.result(), QByteArray("png-a"));
    EXPECT_EQ(f.started, (QStringList{"a", "b"}));
    f.finish("b", "png-b");
    EXPECT_EQ(other.result(), QByteArray("png-b"));

    // Served from the cache at once afterwards.
    QFuture<QByteArray> cached = f.scheduler.request(key(1), f.render("never"), f.always());
    ASSERT_TRUE(cached.isFinished());
    EXPECT_EQ(cached.result(), QByteArray("png-a"));
    drainPostedEvents();
    EXPECT_EQ(f.started, (QStringList{"a", "b"}));
}

TEST(PreviewSchedulerQueue, PriorityRequestsOvertakeTheQueueAndKeepTheirPlaceWhenRepeated) {
    SchedulerFixture f;
    f.scheduler.request(key(1), f.render("1"), f.always());
    f.scheduler.request(key(2), f.render("2"), f.always());
    f.scheduler.request(key(3), f.render("3"), f.always(), true);
    f.scheduler.request(key(4), f.render("4"), f.always(), true);
    // A second priority request of a queued key does not move it.
    f.scheduler.request(key(2), f.render("2 again"), f.always(), true);
    drainPostedEvents();
    for (const char* name : {"4", "3", "1", "2"}) {
        ASSERT_EQ(f.started.last(), QString::fromLatin1(name));
        f.finish(QString::fromLatin1(name), QByteArray(name));
    }
    EXPECT_EQ(f.started, (QStringList{"4", "3", "1", "2"}));
}

TEST(PreviewSchedulerQueue, JobsThatNobodyWantsFailWithoutRendering) {
    SchedulerFixture f;
    bool firstWants = false;
    bool secondWants = false;
    QFuture<QByteArray> lost = f.scheduler.request(key(1), f.render("lost"), [&] { return false; });
    QFuture<QByteArray> a = f.scheduler.request(key(2), f.render("shared"), [&] { return firstWants; });
    QFuture<QByteArray> b = f.scheduler.request(key(2), f.render("ignored"), [&] { return secondWants; });
    secondWants = true;  // only the second requester still wants it when it runs
    drainPostedEvents();
    ASSERT_TRUE(lost.isFinished());
    EXPECT_TRUE(failedWithNotNeeded(lost));
    EXPECT_EQ(f.started, QStringList{"shared"});
    f.finish("shared", "png");
    EXPECT_EQ(a.result(), QByteArray("png"));
    EXPECT_EQ(b.result(), QByteArray("png"));
    EXPECT_FALSE(f.scheduler.isCached(key(1)));
}

TEST(PreviewSchedulerQueue, ARenderFailureReachesEveryRequesterAndIsNotCached) {
    SchedulerFixture f;
    QFuture<QByteArray> a = f.scheduler.request(key(1), f.render("bad"), f.always());
    QFuture<QByteArray> b = f.scheduler.request(key(1), f.render("bad"), f.always());
    f.scheduler.request(key(2), f.render("next"), f.always());
    drainPostedEvents();
    f.fail("bad");
    EXPECT_THROW(engine::takeResult(a), std::runtime_error);
    EXPECT_THROW(engine::takeResult(b), std::runtime_error);
    EXPECT_FALSE(f.scheduler.isCached(key(1)));
    EXPECT_EQ(f.started, (QStringList{"bad", "next"}));
    f.finish("next", "n");
    // The next request of the failed key queues a new job.
    f.scheduler.request(key(1), f.render("retry"), f.always());
    drainPostedEvents();
    EXPECT_EQ(f.started.last(), QStringLiteral("retry"));
}

TEST(PreviewSchedulerQueue, NothingStartsWhileInkIsBusyAndTheFirstQueuedJobRunsWhenItFallsIdle) {
    SchedulerFixture f;
    f.write();
    QFuture<QByteArray> first = f.scheduler.request(key(1), f.render("first"), f.always());
    f.scheduler.request(key(2), f.render("second"), f.always());
    drainPostedEvents();
    EXPECT_TRUE(f.started.isEmpty());
    EXPECT_FALSE(f.scheduler.isTimerPending());

    // Writing that starts while a run is pending cancels it.
    f.stopWriting();
    EXPECT_TRUE(f.scheduler.isTimerPending());
    f.write();
    EXPECT_FALSE(f.scheduler.isTimerPending());
    drainPostedEvents();
    EXPECT_TRUE(f.started.isEmpty());

    // Within the release delay input still counts as busy.
    f.activity.setWriting(&f.editor, false);
    drainPostedEvents();
    EXPECT_TRUE(f.started.isEmpty());
    f.clock.advance(InkActivity::kReleaseDelay);
    drainPostedEvents();
    EXPECT_EQ(f.started, QStringList{"first"});

    // A running render is not stopped by writing; the next one waits for idle input.
    f.write();
    f.finish("first", "1");
    EXPECT_EQ(first.result(), QByteArray("1"));
    EXPECT_EQ(f.started, QStringList{"first"});
    f.stopWriting();
    drainPostedEvents();
    EXPECT_EQ(f.started, (QStringList{"first", "second"}));
}

TEST(PreviewSchedulerCache, EvictsTheLeastRecentlyUsedEntryAtTheEntryLimit) {
    SchedulerFixture f;
    for (int i = 0; i < PreviewScheduler::kMaxEntries; ++i)
        f.scheduler.retain(key(i), bytesOf(10));
    // Refreshing the oldest by a look-up and by a request makes the second oldest the
    // least recently used.
    EXPECT_TRUE(f.scheduler.lookup(key(0)).has_value());
    EXPECT_TRUE(f.scheduler.request(key(1), f.render("never"), f.always()).isFinished());
    f.scheduler.retain(key(1000), bytesOf(10));
    EXPECT_EQ(f.scheduler.cachedEntries(), PreviewScheduler::kMaxEntries);
    EXPECT_TRUE(f.scheduler.isCached(key(0)));
    EXPECT_TRUE(f.scheduler.isCached(key(1)));
    EXPECT_FALSE(f.scheduler.isCached(key(2)));
    EXPECT_TRUE(f.scheduler.isCached(key(1000)));
    EXPECT_EQ(f.scheduler.cachedBytes(), 10 * PreviewScheduler::kMaxEntries);
}

TEST(PreviewSchedulerCache, BoundsTheBytesAndRefusesBytesOverTheLimit) {
    SchedulerFixture f;
    const qsizetype mib = 1024 * 1024;
    // 10 MiB in five entries, then 20 MiB: at most 4 MiB may stay beside it.
    for (int i = 0; i < 5; ++i)
        f.scheduler.retain(key(i), bytesOf(2 * mib));
    f.scheduler.retain(key(100), bytesOf(20 * mib));
    EXPECT_LE(f.scheduler.cachedBytes() - 20 * mib, 4'194'304);
    EXPECT_EQ(f.scheduler.cachedBytes(), 24 * mib);
    EXPECT_FALSE(f.scheduler.isCached(key(0)));
    EXPECT_FALSE(f.scheduler.isCached(key(2)));
    EXPECT_TRUE(f.scheduler.isCached(key(3)));
    EXPECT_TRUE(f.scheduler.isCached(key(4)));

    // Exactly the limit is cached after evicting everything else; one byte more is not,
    // and changes nothing.
    f.scheduler.retain(key(200), bytesOf(PreviewScheduler::kMaxBytes));
    EXPECT_EQ(f.scheduler.cachedEntries(), 1);
    EXPECT_EQ(f.scheduler.cachedBytes(), PreviewScheduler::kMaxBytes);
    f.scheduler.alias(key(200), key(1));
    f.scheduler.retain(key(200), bytesOf(PreviewScheduler::kMaxBytes + 1, 'y'));
    EXPECT_EQ(f.scheduler.lookup(key(200)), bytesOf(PreviewScheduler::kMaxBytes));
    EXPECT_EQ(f.scheduler.aliasCount(), 1);

    // A result that is too large still reaches its requesters.
    QFuture<QByteArray> large = f.scheduler.request(key(300), f.render("large"), f.always());
    drainPostedEvents();
    f.finish("large", bytesOf(PreviewScheduler::kMaxBytes + 1));
    EXPECT_EQ(large.result().size(), PreviewScheduler::kMaxBytes + 1);
    EXPECT_FALSE(f.scheduler.isCached(key(300)));
}

TEST(PreviewSchedulerCache, AliasesShowTheirTargetAndAreBounded) {
    SchedulerFixture f;
    f.scheduler.retain(key(1), "one");
    f.scheduler.retain(key(2), "two");
    f.scheduler.alias(key(10), key(1));
    EXPECT_EQ(f.scheduler.lookupAlias(key(10)), QByteArray("one"));
    EXPECT_EQ(f.scheduler.lookupAlias(key(2)), QByteArray("two"));  // no alias: the key itself
    EXPECT_FALSE(f.scheduler.lookup(key(10)).has_value());
    f.scheduler.alias(key(10), key(2));  // replaces
    EXPECT_EQ(f.scheduler.lookupAlias(key(10)), QByteArray("two"));
    f.scheduler.alias(key(11), key(99));  // a target that is not cached
    EXPECT_FALSE(f.scheduler.lookupAlias(key(11)).has_value());

    // Storing a key that had an alias removes the alias.
    f.scheduler.retain(key(10), "own");
    EXPECT_EQ(f.scheduler.lookupAlias(key(10)), QByteArray("own"));

    // A target evicted gives none.
    f.scheduler.alias(key(12), key(1));
    for (int i = 0; i < PreviewScheduler::kMaxEntries; ++i)
        f.scheduler.retain(key(500 + i), "x");
    EXPECT_FALSE(f.scheduler.lookupAlias(key(12)).has_value());

    // At most 128 aliases; the oldest goes first, and a replaced alias counts as new.
    PreviewScheduler& s = f.scheduler;
    s.retain(key(1), "one");
    s.alias(key(1000), key(1));
    for (int i = 1; i < PreviewScheduler::kMaxAliases; ++i)
        s.alias(key(1000 + i), key(1));
    s.alias(key(1000), key(1));  // renewed: now the newest
    s.alias(key(2000), key(1));
    EXPECT_EQ(s.aliasCount(), PreviewScheduler::kMaxAliases);
    EXPECT_EQ(s.lookupAlias(key(1000)), QByteArray("one"));
    EXPECT_FALSE(s.lookupAlias(key(1001)).has_value());
    EXPECT_EQ(s.lookupAlias(key(1002)), QByteArray("one"));
}

TEST(PreviewSchedulerRender, APreviewThatMeetsWritingIsNotCachedAndTheNextRequestRendersIt) {
    // The scheduler on the process's writing signal, which the renders test as well.
    InkActivity* ink = InkActivity::instance();
    PreviewScheduler scheduler(ink);
    auto page = std::make_shared<NotePage>();
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{100, 100}, {400, 600}}, 0xFF000000, 4.0));
    PreviewKey key;
    key.kind = QStringLiteral("shortcut");
    key.page = page->id;
    key.revision = pageVisualRevision(*page);
    int renders = 0;
    const PreviewRender render = [page, &renders] {
        ++renders;
        RenderNotePageOptions options;
        options.interruptible = true;
        options.maxDimension = 480;
        options.pixelRatio = 480 / page->height;
        return renderNotePage(previewPageSnapshot(*page), options);
    };
    const int editor = 0;
    // Writing starts in the middle of the first render.
    setRenderInterruptionProbe([&](int test) {
        if (test == 2)
            ink->setWriting(&editor, true);
    });
    QFuture<QByteArray> first = scheduler.request(key, render, SchedulerFixture::always());
    QFuture<QByteArray> second = scheduler.request(key, render, SchedulerFixture::always());
    testing_support::waitUntil([&] { return first.isFinished() && second.isFinished(); });
    setRenderInterruptionProbe({});
    EXPECT_TRUE(failedWithNotNeeded(first));
    EXPECT_TRUE(failedWithNotNeeded(second));
    EXPECT_FALSE(scheduler.isCached(key));
    EXPECT_EQ(renders, 1);

    // Asked again while the user writes: it waits, then renders once writing ends.
    QFuture<QByteArray> again = scheduler.request(key, render, SchedulerFixture::always());
    drainPostedEvents();
    EXPECT_EQ(renders, 1);
    ink->setWriting(&editor, false, true);
    const QByteArray png = testing_support::waitFor(again);
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(QImage::fromData(png).size(), QSize(339, 480));
    EXPECT_EQ(scheduler.lookup(key), png);
}
