// What the page thumbnails ask the preview scheduler for: preview sizes by zoom, pauses
// while writing, shared cover renders, the stored library preview and page indices.

#include "documents/PageThumbnailRequests.h"

#include "documents/PageVisualRevision.h"
#include "ink/InkActivity.h"
#include "model/Ink.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"

#include "engine/Futures.h"

#include "support/ManualActivityClock.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace notes;
using testing_support::drainPostedEvents;

namespace {

TEST(PagePreviewTargetSize, StepsOf128UpToTheCapOfTheDocument) {
    struct Case {
        double zoom;
        bool pdf;
        int dpi;
        int size;
    };
    // The uncapped size shows in the 450 dpi row: 141 * 2 * 10 = 2820 pixels, which needs 23 steps
    // of 128, so 2944. Zoom 20 would need 45 steps (5760) and stops at 3584. The same 2820 stops
    // at 2560 for 300 dpi and at 1792 for 150 dpi, the cap that also holds without a PDF.
    const Case cases[] = {
        {1, false, 300, 384},   // a 100 x 141 box at ratio 2: ceil(282 / 128) = 3 steps
        {10, false, 300, 1792}, // capped without a PDF
        {10, true, 300, 2560},  {20, true, 450, 3584}, {10, true, 450, 2944}, {10, true, 150, 1792},
        {0.01, false, 300, 128},  // never below one step
    };
    for (const Case& c : cases)
        EXPECT_EQ(pagePreviewTargetSize(141, 2, c.zoom, c.pdf, c.dpi), c.size) << c.zoom << " " << c.pdf << " " << c.dpi;
}

// Services over a scheduler and a writing signal of the test's own, with a render that
// counts its calls and answers at once with the page id.
struct Thumbnails {
    // Declared in order of use: activity keeps a pointer to clock and scheduler one to activity,
    // so each is built after, and destroyed before, what it points to.
    testing_support::ManualActivityClock clock;
    InkActivity activity{&clock};
    PreviewScheduler scheduler{&activity};
    QStringList rendered;  // page ids, in render order
    QList<int> sizes;      // maxDimension of each render
    // Only the address matters: it identifies the one who writes, so both setWriting calls must
    // pass the same one.
    const int writer = 0;

    // The render callback captures this, so the fixture has to outlive every request object made
    // with these services.
    ThumbnailServices services() {
        ThumbnailServices s;
        s.scheduler = &scheduler;
        s.activity = &activity;
        s.render = [this](std::shared_ptr<const NotePage> page, RenderNotePageOptions options) {
            rendered << page->id;
            // A render asked for without a maximum is recorded as 0, which keeps sizes in step
            // with rendered.
            sizes << options.maxDimension.value_or(0);
            return engine::readyFuture(page->id.toUtf8());
        };
        return s;
    }
    void write() { activity.setWriting(&writer, true); }
    // Lifting the pen is not enough; the manual clock also has to pass the release delay before
    // waiting requests may run.
    void stopWriting() {
        activity.setWriting(&writer, false);
        clock.advance(InkActivity::kReleaseDelay);
    }
};

NotePagePtr pageWithInk() {
    auto page = std::make_shared<NotePage>();
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{10, 10}, {50, 60}}, 0xFF203040, 3.0));
    return page;
}

TEST(PagePreviewRequests, PausedAsksNothingAndAfterWritingOnlyChangedPagesAskAgain) {
    Thumbnails t;
    const NotePagePtr changed = pageWithInk();
    const NotePagePtr unchanged = pageWithInk();
    PagePreviewRequests a(t.services());
    PagePreviewRequests b(t.services());
    a.setInputs({.page = changed, .paused = true});
    b.setInputs({.page = unchanged, .paused = true});
    // The same box as in the size test, at the default zoom, hence the 384 expected below. It is
    // given once and still holds after the inputs change.
    a.layout(141, 2);
    b.layout(141, 2);
    drainPostedEvents();
    EXPECT_EQ(a.requestCount() + b.requestCount(), 0) << "paused previews ask nothing";

    a.setInputs({.page = changed});
    b.setInputs({.page = unchanged});
    drainPostedEvents();
    // Priority requests: the latest runs first.
    EXPECT_EQ(t.rendered, (QStringList{unchanged->id, changed->id}));
    EXPECT_EQ(t.sizes, (QList<int>{384, 384}));
    EXPECT_EQ(a.picture(), changed->id.toUtf8());

    // Writing on one page: nothing until the pen rests, then only that page asks again.
    t.write();
    // The ink goes into the page object that the request already holds, so schedule() alone has to
    // notice the change, without new inputs.
    changed->ink.append(std::make_shared<Ink>(QList<QPointF>{{70, 70}, {90, 90}}, 0xFF203040, 3.0));
    a.schedule();
    // The unchanged page is scheduled as well, so its count staying at 1 shows that an unneeded
    // request is dropped and not merely never tried.
    b.schedule();
    drainPostedEvents();
    EXPECT_EQ(t.rendered.size(), 2);
    t.stopWriting();
    drainPostedEvents();
    EXPECT_EQ(t.rendered, (QStringList{unchanged->id, changed->id, changed->id}));
    EXPECT_EQ(a.requestCount(), 2);
    EXPECT_EQ(b.requestCount(), 1);
}

class PageCoverRequestsTest : public ::testing::Test {
protected:
    // First member, so destroyed last: the folder stays on disk until the library and the store
    // are gone.
    QTemporaryDir folder;
    std::shared_ptr<LocalStore> store;
    std::unique_ptr<Library> library;
    Thumbnails t;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString support = folder.path();
        store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [support] { return support; }});
        library = std::make_unique<Library>(LibraryOptions{.store = store});
    }
    static NotebookPtr notebookOf(int pages) {
        QList<NotePagePtr> list;
        for (int i = 0; i < pages; ++i)
            list << pageWithInk();
        return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = list});
    }
    // The same notebook known only by its library summary; its loader counts its calls.
    static NotebookPtr summaryOf(const NotebookPtr& full, int* loads) {
        // Going through JSON gives the summary the id and the updated time of the full notebook,
        // the pair under which previews are stored.
        boost::json::object json = full->toJson();
        json["_summary"] = true;
        NotebookPtr summary = Notebook::fromJson(json);
        Notebook* raw = summary.get();
        // The notebook owns its loader, so the loader holds it by raw pointer; a shared one would
        // be a cycle that never frees it. The counter behind loads must outlive the summary.
        summary->contentLoader = [raw, full, loads] {
            ++*loads;
            raw->adoptContent(*full);
            return engine::readyFuture();
        };
        return summary;
    }
    // Looks up by the current updated time, so a preview stored before that time changed is not
    // found.
    std::optional<QByteArray> stored(const NotebookPtr& notebook) {
        return testing_support::waitFor(store->readLibraryPreview(notebook->id(), notebook->updated.toIso8601()));
    }
    // Gives false after 20 seconds without a picture, so callers assert on it before they read the
    // picture.
    static bool waitForPicture(const PageCoverRequests& cover) {
        return testing_support::waitUntil([&] { return cover.picture().has_value(); }, 20000);
    }
};

TEST_F(PageCoverRequestsTest, TwoCoversOfTheFirstPageShareOneRenderAndStoreIt) {
    const NotebookPtr notebook = notebookOf(2);
    PageCoverRequests first(notebook, library.get(), 0, t.services());
    PageCoverRequests second(notebook, library.get(), 0, t.services());
    ASSERT_TRUE(waitForPicture(first));
    ASSERT_TRUE(waitForPicture(second));
    // One entry for two covers: the second got its picture from the render of the first.
    EXPECT_EQ(t.rendered, QStringList{notebook->pages[0]->id});
    EXPECT_EQ(t.sizes, QList<int>{PageCoverRequests::kMaxDimension});
    // Waited for, since the picture may show before the write to the store has finished.
    EXPECT_TRUE(testing_support::waitUntil([&] { return stored(notebook).has_value(); }));
    // A cover made later shows the picture in its first frame, before any render.
    PageCoverRequests third(notebook, library.get(), 0, t.services());
    // Read straight after construction, with no turn of the event loop in between.
    EXPECT_EQ(third.picture(), notebook->pages[0]->id.toUtf8());
}

TEST_F(PageCoverRequestsTest, OtherPagesNeverStoreAndAnIndexPastTheEndShowsTheLastPage) {
    const NotebookPtr notebook = notebookOf(3);
    // Three pages have the indices 0 to 2, so 7 falls back to 2.
    PageCoverRequests cover(notebook, library.get(), 7, t.services());
    ASSERT_TRUE(waitForPicture(cover));
    EXPECT_EQ(cover.picture(), notebook->pages[2]->id.toUtf8());
    // Index 3 is valid here, the fourth of five pages. Together the two covers show that neither a
    // clamped nor a plain later index stores a library preview.
    PageCoverRequests page3(notebookOf(5), library.get(), 3, t.services());
    ASSERT_TRUE(waitForPicture(page3));
    // Lets posted work run first, so that a store request still in the queue would not go
    // unnoticed.
    drainPostedEvents();
    EXPECT_FALSE(stored(notebook).has_value());
    EXPECT_FALSE(stored(page3.notebook()).has_value());
}

TEST_F(PageCoverRequestsTest, ASummaryShowsAMatchingStoredPreviewWithoutLoading) {
    const NotebookPtr full = notebookOf(1);
    // The bytes differ from any page id, so the picture tells whether it came from the store or
    // from the fake render.
    testing_support::waitFor(store->writeLibraryPreview(full->id(), full->updated.toIso8601(), "stored"));
    int loads = 0;
    const NotebookPtr summary = summaryOf(full, &loads);
    ASSERT_TRUE(summary->summaryOnly());
    PageCoverRequests cover(summary, library.get(), 0, t.services());
    ASSERT_TRUE(waitForPicture(cover));
    EXPECT_EQ(cover.picture(), QByteArray("stored"));
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(t.rendered.isEmpty());
}

TEST_F(PageCoverRequestsTest, ANewerSummaryLoadsRendersAndStoresAgain) {
    const NotebookPtr full = notebookOf(1);
    testing_support::waitFor(store->writeLibraryPreview(full->id(), full->updated.toIso8601(), "stored"));
    // One minute in microseconds. It must come after the write and before the summary is made: the
    // stored preview keeps the old time while the summary carries the new one.
    full->updated = full->updated.addMicroseconds(60'000'000);
    int loads = 0;
    const NotebookPtr summary = summaryOf(full, &loads);
    PageCoverRequests cover(summary, library.get(), 0, t.services());
    ASSERT_TRUE(waitForPicture(cover));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(cover.picture(), full->pages[0]->id.toUtf8());
    // The picture is now the page id and no longer "stored", and it is found under the new time,
    // so the fresh render was written for the changed notebook.
    EXPECT_TRUE(testing_support::waitUntil([&] { return stored(full) == full->pages[0]->id.toUtf8(); }));
}

}  // namespace
