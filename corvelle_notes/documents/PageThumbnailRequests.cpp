/*
 * Keeps pictures of notebook pages current for two kinds of view, the page preview and the
 * notebook cover, by asking a scheduler that also caches them under keys of page, revision and
 * source. In both classes new inputs or the end of ink activity start a single-shot timer, its
 * timeout asks for a render, and a good result is kept and announced with `changed`. Ink activity
 * stops the timer, so no request starts while the user writes. Answers come back later through
 * callbacks that hold a QPointer and compare the key, revision or size they were asked for with
 * the present one before using the result.
 */
#include "documents/PageThumbnailRequests.h"

#include "documents/PageVisualRevision.h"

#include "ink/InkActivity.h"
#include "model/Library.h"
#include "model/LocalStore.h"

#include "engine/Futures.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// Tells a render that was dropped from one that went wrong; the callers ask again after the first
// and keep the second as a failure. The type is only known by rethrowing, and rethrowing a null
// pointer is undefined, hence the early return.
bool notNeeded(const std::exception_ptr& failure) {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const PreviewNotNeeded&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Rounds the wanted pixels up to a step of 128, so that small changes of layout or zoom keep the
// same size and with it the same cache key. A side of 500 at ratio 2 and zoom 1 wants 1000 pixels,
// which is 7.8 steps, so 8 steps and 1024. The caps are multiples of 128 as well.
int pagePreviewTargetSize(double longerSide, double pixelRatio, double zoom, bool withPdf, int pdfDpi) {
    int cap = 1792;
    if (withPdf && pdfDpi == 300)
        cap = 2560;
    else if (withPdf && pdfDpi == 450)
        cap = 3584;
    const double wanted = longerSide * pixelRatio * zoom;
    // An infinite or NaN product takes the cap, since it could not be converted to int; zero and
    // negative ones end at the minimum of 128.
    const double steps = std::isfinite(wanted) ? std::ceil(std::max(wanted, 0.0) / 128) : cap / 128.0;
    return int(std::clamp(128.0 * steps, 128.0, double(cap)));
}

// The size travels in `generation`, so each size of a page is an entry of its own. An edit changes
// the revision and thereby the key, so a picture of the old content is not found for the new.
PreviewKey pagePreviewKey(const QString& pageId, qint64 revision, quint64 documentSerial, int size) {
    PreviewKey key;
    key.kind = QStringLiteral("adjacent");
    key.page = pageId;
    key.revision = revision;
    key.source = documentSerial;
    key.generation = size;
    return key;
}

// The source is the identity of the PDF's bytes, not the serial of an open document: a cover opens
// its document only inside the render job, so no serial exists yet when the cache is asked. The
// size is left out because covers all render with the same maximum dimension.
PreviewKey pageCoverKey(const QString& pageId, qint64 revision, quint64 pdfBytesIdentity) {
    PreviewKey key;
    key.kind = QStringLiteral("cover720");
    key.page = pageId;
    key.revision = revision;
    key.source = pdfBytesIdentity;
    return key;
}

// A second name for a cover, made only of what is known before a notebook's pages are loaded. Page
// index 2 gives the text "2", a line break and the version.
PreviewKey pageCoverAlias(const QString& notebookId, int pageIndex, const QString& version) {
    PreviewKey key;
    key.kind = QStringLiteral("library-cover");
    key.note = notebookId;
    // The page index and the version text, kept apart by a character neither holds.
    key.page = QString::number(pageIndex) + QLatin1Char('\n') + version;
    return key;
}

// The scheduler and the activity are borrowed, not owned. The request classes test these two and
// `openPdf` before use, but call `render` unchecked, so a set of services built by hand must fill
// it.
ThumbnailServices ThumbnailServices::standard() {
    ThumbnailServices services;
    services.scheduler = &PreviewScheduler::shared();
    services.activity = InkActivity::instance();
    services.render = [](std::shared_ptr<const NotePage> page, RenderNotePageOptions options) {
        return renderNotePage(std::move(page), std::move(options));
    };
    services.openPdf = [](QByteArray bytes) { return openPdfDocumentWhenReady(std::move(bytes)); };
    return services;
}

// PagePreviewRequests ------------------------------------------------------------------------

PagePreviewRequests::PagePreviewRequests(ThumbnailServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // With an interval of 0 the timer fires once control is back in the event loop, so several
    // input changes made in one go lead to one refresh.
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (shown()) {
            refresh();
            // Sent even when no request was started, because `refresh` may have taken a cached
            // picture without announcing it.
            Q_EMIT changed();
        }
    });
    if (services_.activity)
        activityConnection_ = connect(services_.activity, &InkActivity::activeChanged, this,
                                      &PagePreviewRequests::activityChanged);
    schedule();
}

PagePreviewRequests::~PagePreviewRequests() {
    timer_.stop();
    disconnect(activityConnection_);
}

bool PagePreviewRequests::busy() const { return services_.activity && services_.activity->busy(); }

void PagePreviewRequests::setInputs(Inputs inputs) {
    const bool samePage = inputs.page == inputs_.page;
    const bool sameDocument = inputs.document == inputs_.document;
    const bool unpaused = inputs_.paused && !inputs.paused;
    const bool sameTime = inputs.updated == inputs_.updated;
    // A missing page on either side counts as another page. A new page object with the same id
    // does not, so the old picture stays up until the new one is there.
    const bool otherId = !inputs.page || !inputs_.page || inputs.page->id != inputs_.page->id;
    if (!sameDocument || otherId) {
        lastRevision_.reset();
        current_.reset();
        lastBytes_.reset();
    }
    // The comparisons above must come first, since this overwrites the inputs they compare with.
    inputs_ = std::move(inputs);
    if (inputs_.paused)
        return schedule();  // cancels the pending check
    if (!(sameDocument && samePage && sameTime && !unpaused))
        schedule();
}

// The target is worked out only here, from the inputs held at that moment. `setInputs` leaves it
// alone, so a new zoom, document or PDF resolution changes the size at the next layout.
void PagePreviewRequests::layout(double longerSide, double pixelRatio) {
    const int target =
        pagePreviewTargetSize(longerSide, pixelRatio, inputs_.zoom, bool(inputs_.document), inputs_.pdfDpi);
    if (target == targetSize_)
        return;
    targetSize_ = target;
    schedule();
}

// A timer already running is left to run, so repeated calls cannot put the refresh off. While
// paused or busy the pending check is cancelled instead.
void PagePreviewRequests::schedule() {
    if (!inputs_.paused && !busy()) {
        if (!timer_.isActive())
            timer_.start();
        return;
    }
    timer_.stop();
}

void PagePreviewRequests::activityChanged() {
    if (busy())
        timer_.stop();
    else
        schedule();
}

// The newest request wins once it has succeeded. While it runs, or after it failed, the last good
// picture is given, so the view does not go blank between renders. The failure is tested first
// because `result` would throw it.
std::optional<QByteArray> PagePreviewRequests::picture() const {
    if (current_ && current_->isFinished() && !engine::failureOf(*current_))
        return current_->result();
    return lastBytes_;
}

void PagePreviewRequests::refresh() {
    if (inputs_.paused || busy() || !inputs_.page || !services_.scheduler)
        return;
    const NotePagePtr page = inputs_.page;
    const qint64 revision = pageVisualRevision(*page);
    // Nothing to do if this revision was already asked for at this size. A render that really
    // failed also stops here, so it is not tried again until the page or the size changes.
    if (lastRevision_ == revision && current_ && requestedSize_ == targetSize_)
        return;
    lastRevision_ = revision;
    requestedSize_ = targetSize_;
    const PdfDocumentPtr document = inputs_.document;
    const PreviewKey key = pagePreviewKey(page->id, revision, document ? document->serial() : 0, requestedSize_);
    // A cached picture bridges the time until the request below answers.
    if (std::optional<QByteArray> cached = services_.scheduler->lookup(key))
        lastBytes_ = std::move(*cached);

    const QPointer<PagePreviewRequests> guard(this);
    const int size = requestedSize_;
    const ThumbnailRender render = services_.render;
    auto job = [page, document, size, render] {
        RenderNotePageOptions options;
        options.document = document;
        options.interruptible = true;
        options.maxDimension = size;
        // Scales the longer side to the target: a page of 800 by 1000 at size 1024 gets the ratio
        // 1.024. The 1.0 in the list keeps a page without size from dividing by zero.
        options.pixelRatio = size / std::max({page->width, page->height, 1.0});
        // The snapshot is taken on the UI thread, when the job's turn comes.
        return render(previewPageSnapshot(*page), std::move(options));
    };
    // True only while the result would still be shown. The revision is computed afresh from the
    // live page, so an edit made while the job waits makes it unwanted, as does the end of this
    // object.
    auto wanted = [guard, page, size, revision] {
        return guard && guard->shown() && guard->inputs_.page == page && !guard->inputs_.paused &&
               guard->requestedSize_ == size && pageVisualRevision(*page) == revision;
    };
    ++requests_;
    QFuture<QByteArray> future = services_.scheduler->request(key, job, wanted, true);
    // Set before the callback is attached, because whoever receives `changed` reads the picture
    // through it.
    current_ = future;
    engine::whenDone(future, [guard, size, revision](QFuture<QByteArray> done) {
        if (!guard || !guard->shown() || guard->lastRevision_ != revision || guard->requestedSize_ != size)
            return;
        const std::exception_ptr failure = engine::failureOf(done);
        if (!failure) {
            guard->lastBytes_ = done.result();
            Q_EMIT guard->changed();
        } else if (notNeeded(failure)) {
            // Forgetting the revision lets the next refresh past its early return, so the dropped
            // render is asked for again.
            guard->lastRevision_.reset();
            guard->schedule();
        }
    });
}

// PageCoverRequests ---------------------------------------------------------------------------

PageCoverRequests::PageCoverRequests(NotebookPtr notebook, Library* library, int pageIndex,
                                     ThumbnailServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), notebook_(std::move(notebook)), library_(library),
      pageIndex_(pageIndex) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDebounceMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (shown())
            refresh();
    });
    if (services_.activity)
        activityConnection_ = connect(services_.activity, &InkActivity::activeChanged, this,
                                      &PageCoverRequests::activityChanged);
    // Fills in a cached cover at once, before the timer first runs.
    seed();
    schedule();
}

PageCoverRequests::~PageCoverRequests() {
    timer_.stop();
    disconnect(activityConnection_);
}

bool PageCoverRequests::busy() const { return services_.activity && services_.activity->busy(); }

QString PageCoverRequests::version() const { return notebook_ ? notebook_->updated.toIso8601() : QString(); }

PreviewKey PageCoverRequests::cacheAlias() const {
    return pageCoverAlias(notebook_ ? notebook_->id() : QString(), pageIndex_, version());
}

// The same notebook id and page index keep the picture and any running request, even if the
// notebook object or its version is new; the refresh then finds out by key whether a render is
// due. Two null notebooks do not count as the same.
void PageCoverRequests::setInputs(NotebookPtr notebook, Library* library, int pageIndex) {
    const bool same = notebook && notebook_ && notebook->id() == notebook_->id() && pageIndex == pageIndex_;
    notebook_ = std::move(notebook);
    library_ = library;
    pageIndex_ = pageIndex;
    if (!same) {
        // Marks library reads and content loads begun for the former inputs as outdated; their
        // callbacks compare this number.
        ++serial_;
        current_.reset();
        currentKey_.reset();
        bytes_.reset();
        failure_ = nullptr;
        loading_ = false;
        seed();
    }
    schedule();
}

void PageCoverRequests::seed() {
    bytes_.reset();
    if (!notebook_ || !services_.scheduler)
        return;
    // The alias comes first because it needs no pages. The full key needs the page's revision, so
    // it is tried only when the contents are loaded.
    bytes_ = services_.scheduler->lookupAlias(cacheAlias());
    if (bytes_ || notebook_->summaryOnly() || notebook_->pages.isEmpty())
        return;
    // An index outside the notebook takes the nearest page: with 3 pages, 5 becomes 2 and -1
    // becomes 0. The list must not be empty, or the upper bound would fall below the lower one.
    const int index = std::clamp(pageIndex_, 0, int(notebook_->pages.size()) - 1);
    const NotePage& page = *notebook_->pages[index];
    bytes_ = services_.scheduler->lookup(pageCoverKey(page.id, pageVisualRevision(page), bytesIdentity(notebook_->pdf)));
}

// Unlike the page preview, each call starts the wait anew, so a series of changes leads to one
// refresh, kDebounceMs after the last.
void PageCoverRequests::schedule() {
    timer_.stop();
    if (!busy())
        timer_.start();
}

void PageCoverRequests::activityChanged() {
    if (busy())
        timer_.stop();
    else
        schedule();
}

std::optional<QByteArray> PageCoverRequests::picture() const {
    if (current_ && current_->isFinished() && !engine::failureOf(*current_))
        return current_->result();
    return bytes_;
}

// A dropped render does not count as failed, since it is asked for again.
bool PageCoverRequests::failed() const {
    if (!current_ || !current_->isFinished())
        return false;
    const std::exception_ptr failure = engine::failureOf(*current_);
    return failure && !notNeeded(failure);
}

void PageCoverRequests::refresh() {
    if (busy() || !notebook_ || !services_.scheduler)
        return;
    // Without its pages a notebook has no revision to make a key from, so the cover is sought in
    // order of cost: under the alias in the scheduler, then in the library's store, and last by
    // loading the contents and rendering.
    if (notebook_->summaryOnly()) {
        if (std::optional<QByteArray> aliased = services_.scheduler->lookupAlias(cacheAlias())) {
            if (aliased != bytes_) {
                bytes_ = std::move(aliased);
                Q_EMIT changed();
            }
            return;
        }
        if (loading_)
            return;
        loading_ = true;
        const QPointer<PageCoverRequests> guard(this);
        const int serial = serial_;
        const QString version = this->version();
        const QString id = notebook_->id();
        // The id, version and alias are taken before the read starts, so the bytes are filed under
        // the version they were read for even if the notebook changes meanwhile.
        const PreviewKey alias = cacheAlias();
        // Without a library the read is an empty answer, which leads straight on to loading the
        // contents.
        QFuture<std::optional<QByteArray>> reading =
            library_ ? library_->store().readLibraryPreview(id, version)
                     : engine::readyFuture(std::optional<QByteArray>());
        engine::whenDone(reading, [guard, serial, alias](QFuture<std::optional<QByteArray>> read) {
            if (!guard)
                return;
            if (!guard->shown() || serial != guard->serial_) {
                guard->loading_ = false;
                return;
            }
            // Only a read that succeeds and finds nothing goes on to load the contents; a failed
            // one ends the attempt.
            if (engine::failureOf(read)) {
                guard->loading_ = false;
                return;
            }
            const std::optional<QByteArray> stored = read.result();
            if (stored) {
                guard->services_.scheduler->retain(alias, *stored);
                guard->bytes_ = stored;
                guard->loading_ = false;
                Q_EMIT guard->changed();
                return;
            }
            engine::whenDone(guard->notebook_->ensureContent(), [guard, serial](QFuture<void> loaded) {
                if (!guard)
                    return;
                guard->loading_ = false;
                if (engine::failureOf(loaded) || !guard->shown() || serial != guard->serial_)
                    return;
                Q_EMIT guard->changed();
                guard->render();
            });
        });
        return;
    }
    render();
}

void PageCoverRequests::render() {
    // Tested again because this is also reached from the content load, after which the pen may be
    // down or the notebook may still lack its pages.
    if (busy() || !notebook_ || notebook_->pages.isEmpty() || notebook_->summaryOnly())
        return;
    const int index = std::clamp(pageIndex_, 0, int(notebook_->pages.size()) - 1);
    const NotePagePtr page = notebook_->pages[index];
    const qint64 revision = pageVisualRevision(*page);
    const PreviewKey key = pageCoverKey(page->id, revision, bytesIdentity(notebook_->pdf));
    // The same key is not asked for twice. This also holds after a real failure, which stays until
    // the page or its PDF changes; a dropped render clears the key instead.
    if (currentKey_ == key && current_)
        return;
    currentKey_ = key;

    const QPointer<PageCoverRequests> guard(this);
    const NotebookPtr notebook = notebook_;
    const ThumbnailServices services = services_;
    // The job holds the page, the notebook and the services themselves and not this object, so it
    // can run to its end after the view is gone. It answers through a promise of its own because
    // opening the PDF may have to come before the render.
    auto job = [page, notebook, services]() -> QFuture<QByteArray> {
        auto promise = engine::startedPromise<QByteArray>();
        QFuture<QByteArray> future = promise->future();
        auto draw = [promise, page, services](PdfDocumentPtr document) {
            auto fail = [promise, document](std::exception_ptr failure) {
                if (document)
                    document->dispose();
                promise->setException(failure);
                promise->finish();
            };
            // The pen may have come down while the PDF was opening. Ending as not needed makes the
            // cover ask again later, where another error would show as a failure.
            if (services.activity && services.activity->busy())
                return fail(std::make_exception_ptr(PreviewNotNeeded()));
            RenderNotePageOptions options;
            options.document = document;
            options.maxDimension = kMaxDimension;
            options.interruptible = true;
            QFuture<QByteArray> rendering;
            // An exception thrown by the call itself must end the promise too, or those waiting
            // for the job would get no answer and the document would stay open.
            try {
                rendering = services.render(previewPageSnapshot(*page), std::move(options));
            } catch (...) {
                return fail(std::current_exception());
            }
            engine::whenDone(rendering, [promise, document](QFuture<QByteArray> done) {
                // The document opened for this render closes with it.
                if (document)
                    document->dispose();
                engine::forwardOutcome(done, *promise);
            });
        };
        // A page with no PDF page, or with no bytes or opener for it, is drawn without a document.
        if (page->pdfPage && notebook->pdf && services.openPdf) {
            engine::whenDone(services.openPdf(*notebook->pdf), [promise, draw](QFuture<PdfDocumentPtr> opened) {
                if (const std::exception_ptr failure = engine::failureOf(opened)) {
                    promise->setException(failure);
                    promise->finish();
                    return;
                }
                draw(opened.result());
            });
        } else {
            draw(nullptr);
        }
        return future;
    };
    auto wanted = [guard, key, page, revision] {
        return guard && guard->shown() && guard->currentKey_ == key && pageVisualRevision(*page) == revision;
    };
    QFuture<QByteArray> future = services_.scheduler->request(key, job, wanted, false);
    current_ = future;
    // A new request replaces the old failure, and the signal lets views read the new state before
    // the render is done.
    failure_ = nullptr;
    Q_EMIT changed();
    const QString version = this->version();
    const PreviewKey alias = cacheAlias();
    const int pageIndex = pageIndex_;
    Library* library = library_;
    engine::whenDone(future, [guard, key, page, revision, version, alias, pageIndex, library](QFuture<QByteArray> done) {
        if (!guard)
            return;
        const std::exception_ptr failure = engine::failureOf(done);
        if (!failure) {
            // The picture must still match the page and the notebook's version. Otherwise the
            // alias and the stored preview below would tie an old picture to newer content.
            if (!guard->shown() || guard->currentKey_ != key || pageVisualRevision(*page) != revision ||
                guard->version() != version)
                return;
            guard->bytes_ = done.result();
            // Lets a later look-up find this cover by notebook, page index and version alone,
            // before the pages are loaded.
            guard->services_.scheduler->alias(alias, key);
            // The stored preview is named by notebook and version without a page index, so only
            // the first page's cover is written.
            if (pageIndex == 0 && library && guard->notebook_)
                library->store().writeLibraryPreview(guard->notebook_->id(), version, done.result());
            Q_EMIT guard->changed();
        } else if (notNeeded(failure)) {
            if (guard->shown() && guard->currentKey_ == key) {
                // With the key kept, `render` would take the dropped request for a running one and
                // return.
                guard->currentKey_.reset();
                guard->schedule();
            }
        } else {
            guard->failure_ = failure;
            Q_EMIT guard->changed();
        }
    });
}

}  // namespace notes
