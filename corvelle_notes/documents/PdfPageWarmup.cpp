/*
 * Fills a cache with small previews of a document's pages in the background, one page at a time,
 * starting around the page in focus. A shared loop object holds the state: a timer starts a step,
 * the step chooses a page and loads it through the cache, and the end of the load starts the timer
 * again. While ink input is busy, a step only waits. The public object steers the loop through the
 * focus and a disposed flag. A load that succeeds raises a change, unless the loop was disposed
 * meanwhile, so that listeners can look for their preview.
 */
#include "documents/PdfPageWarmup.h"

#include "documents/MemoryPressure.h"
#include "documents/PdfRasterCache.h"

#include "engine/Futures.h"
#include "ink/InkActivity.h"
#include "model/AppClock.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace notes {

// Timers and cache callbacks hold the loop weakly, while the continuation of a load holds it
// strongly, so that it still finds its state when the owning object is gone.
struct PdfPageWarmup::Loop : std::enable_shared_from_this<Loop> {
    PdfDocumentPtr document;
    Services services;
    std::shared_ptr<QPromise<void>> done = engine::startedPromise<void>();
    bool disposed = false;
    int focus = 1;
    // Next page of the sweep from the front; it only moves forward.
    int cursor = 1;
    // Pages already chosen, whether their load worked or not.
    QSet<int> taken;
    std::unique_ptr<AppTimer> timer;
    bool waiting = false;  // on the timer, not on a page

    int pageCount() const { return document ? document->pageCount() : 0; }

    void finish() {
        timer.reset();
        if (!done->future().isFinished())
            done->finish();
    }

    void wait(qint64 ms) {
        waiting = true;
        std::weak_ptr<Loop> weak = weak_from_this();
        timer = AppClock::current().startTimer(ms, [weak] {
            if (std::shared_ptr<Loop> loop = weak.lock())
                loop->step();
        });
    }

    // Tries pages around the focus first, the later before the earlier: focus 5 gives 5, 6, 4, 7,
    // 3, as far as kFocusReach and the document allow. Then the cursor sweeps up from page 1; what
    // it passes over is already taken, so no page is lost. 0 means that none is left.
    int choose() {
        const int count = pageCount();
        for (int d = 0; d <= kFocusReach; ++d) {
            for (int page : {focus + d, focus - d}) {
                if (page >= 1 && page <= count && !taken.contains(page))
                    return page;
            }
        }
        while (cursor <= count) {
            const int page = cursor++;
            if (!taken.contains(page))
                return page;
        }
        return 0;
    }

    void step() {
        waiting = false;
        // A null document counts 0 pages and finishes at its first step.
        if (disposed || taken.size() >= pageCount())
            return finish();
        if (services.activity->busy())
            return wait(kBusyDelayMs);
        const int page = choose();
        if (page == 0)
            return finish();
        // Marked before the load, so a page that fails or has no size is not chosen again and the
        // loop can end.
        taken.insert(page);
        // Judged by the focus of this moment; a page loaded at the far size is not loaded again
        // when the focus comes near.
        const int longSide = std::abs(page - focus) <= kNearDistance ? kNearLongSide : kFarLongSide;
        const std::optional<PdfPageInfo> info = usablePdfPage(*document, page);
        const std::optional<QSize> size = info ? previewSize(*info, longSide) : std::nullopt;
        if (!size)
            return wait(kPageDelayMs);  // a page without a usable size gets no preview

        std::weak_ptr<Loop> weak = weak_from_this();
        PdfRasterCache::Render render = [weak, page, size = *size]() -> QFuture<ImageHandle> {
            std::shared_ptr<Loop> loop = weak.lock();
            // A render that starts after the loop was disposed gives a null image without calling
            // the renderer.
            if (!loop || loop->disposed)
                return engine::readyFuture(ImageHandle());
            return loop->services.renderer(loop->document, page, size);
        };
        PdfRasterCache::Wanted wanted = [weak] {
            std::shared_ptr<Loop> loop = weak.lock();
            return loop && !loop->disposed;
        };
        QFuture<ImageHandle> loading;
        try {
            loading = services.cache->load(*document, page, size->width(), size->height(), std::move(render),
                                           std::move(wanted));
        } catch (...) {
            return wait(kPageDelayMs);
        }
        engine::whenDone(loading, [self = shared_from_this()](QFuture<ImageHandle> loaded) {
            try {
                ImageHandle image = engine::takeResult(loaded);
                image.dispose();  // the warm-up only fills the cache
                if (!self->disposed)
                    self->services.changes->raise();
            } catch (...) {
                // A page that fails is left without a preview; the loop goes on.
            }
            self->wait(kPageDelayMs);
        });
    }
};

PdfRasterCache& PdfPageWarmup::previews() {
    // Lives as long as the process and lets go of everything on memory pressure from its
    // creation on, whoever fills it.
    static PdfRasterCache* cache = [] {
        auto* created = new PdfRasterCache(kPreviewMaxBytes, kPreviewMaxEntries);
        QObject::connect(&MemoryPressure::instance(), &MemoryPressure::pressure, &MemoryPressure::instance(),
                         [created] { created->didHaveMemoryPressure(); });
        return created;
    }();
    return *cache;
}

PdfPreviewChanges& PdfPageWarmup::changed() {
    static PdfPreviewChanges* changes = new PdfPreviewChanges();  // lives as long as the process
    return *changes;
}

// A 612 x 792 page at a long side of 198 is scaled by 0.25 to 153 x 198. The minimum of 1 keeps an
// extremely thin page from rounding to 0.
std::optional<QSize> PdfPageWarmup::previewSize(PdfPageInfo page, int longSide) {
    if (!std::isfinite(page.width) || !std::isfinite(page.height) || page.width <= 0 || page.height <= 0)
        return std::nullopt;
    const double s = longSide / std::max(page.width, page.height);
    return QSize(std::max(1, int(std::ceil(page.width * s - 1e-6))), std::max(1, int(std::ceil(page.height * s - 1e-6))));
}

PdfPageWarmup::PdfPageWarmup(PdfDocumentPtr document, Services services) : loop_(std::make_shared<Loop>()) {
    if (!services.cache)
        services.cache = &previews();
    if (!services.activity)
        services.activity = InkActivity::instance();
    if (!services.changes)
        services.changes = &changed();
    if (!services.renderer)
        services.renderer = renderPdfPageImage;
    loop_->document = std::move(document);
    loop_->services = std::move(services);
    // Started here and not while the Loop is constructed: weak_from_this gives nothing until a
    // shared_ptr owns the loop.
    loop_->wait(kStartDelayMs);
}

PdfPageWarmup::~PdfPageWarmup() {
    dispose();
    // A loop waiting on its timer ends now; one whose page is loading ends when the
    // load is over.
    if (loop_->waiting)
        loop_->finish();
}

QFuture<void> PdfPageWarmup::done() const { return loop_->done->future(); }

int PdfPageWarmup::prioritize(int page) {
    // The upper bound of at least 1 keeps the clamp range valid when there are no pages. The new
    // focus counts from the next choice on; a page being loaded is not interrupted.
    loop_->focus = std::clamp(page, 1, std::max(1, loop_->pageCount()));
    return loop_->focus;
}

int PdfPageWarmup::focus() const { return loop_->focus; }

// Only sets the flag: a waiting loop finishes at its next step, and the wanted test of a load
// under way turns false.
void PdfPageWarmup::dispose() { loop_->disposed = true; }

bool PdfPageWarmup::isDisposed() const { return loop_->disposed; }

}  // namespace notes
