#include "documents/PdfExport.h"

#include "documents/PdfEngine.h"
#include "documents/PdfPageWriter.h"
#include "documents/RenderNotePage.h"
#include "documents/StepChain.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <type_traits>
#include <deque>
#include <optional>
#include <utility>

namespace notes {

namespace {

// The processor time of the calling thread, in nanoseconds.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Completes one millisecond later, so that the screen can repaint between pages.
QFuture<void> exportPause() {
    auto promise = engine::startedPromise<void>();
    QTimer::singleShot(1, QCoreApplication::instance(), [promise] { promise->finish(); });
    return promise->future();
}

std::function<void()>& saveProbe() {
    static std::function<void()> probe;
    return probe;
}

// The export. Pages render in parallel on the page pool, at most as many at once as the
// pool has workers plus one, and go into the document one after another in page order on
// a worker of their own while later pages render. A notebook's pages all finish rendering
// before its background PDF is released and the next notebook starts. A failure stops
// new work at once; the export ends with it once the renders and the page being written
// have settled, so nothing it started outlives it.
class PdfExportJob : public StepChain<PdfExportJob> {
    friend class StepChain<PdfExportJob>;

public:
    PdfExportJob(QList<NotebookPtr> notebooks, PdfExportControlPtr control, PdfExportProgress progress,
                 PdfExportOptions options)
        : notebooks_(std::move(notebooks)), control_(std::move(control)), progress_(std::move(progress)),
          options_(std::move(options)), promise_(engine::startedPromise<QByteArray>()) {
        if (!control_)
            control_ = std::make_shared<PdfExportControl>();
    }

    ~PdfExportJob() { releaseDocument(); }

    QFuture<QByteArray> start() {
        wall_.start();
        guarded([this] {
            writer_->prepare();
            loadContent();
        });
        return promise_->future();
    }

private:
    // A page on its way into the document, in page order.
    struct PendingPage {
        QSizeF points;
        std::optional<QByteArray> png;
    };

    QList<NotebookPtr> notebooks_;
    PdfExportControlPtr control_;
    PdfExportProgress progress_;
    PdfExportOptions options_;
    std::shared_ptr<QPromise<QByteArray>> promise_;
    std::shared_ptr<PdfPageWriter> writer_ = std::make_shared<PdfPageWriter>();
    qsizetype notebook_ = 0;
    qsizetype page_ = 0;  // the next page of the notebook to start
    int done_ = 0;
    int total_ = 0;
    PdfDocumentPtr document_;
    std::deque<PendingPage> pending_;  // started, not yet in the document
    int rendering_ = 0;                // renders of the current notebook under way
    bool pausing_ = false;             // the pause before the next page is under way
    bool opening_ = false;             // the notebook's background document is being opened
    bool writing_ = false;             // a page is going into the document
    bool saving_ = false;
    std::exception_ptr failure_;
    QElapsedTimer wall_;
    QElapsedTimer writeClock_;
    // The writer's processor time in the worker of the step under way.
    std::shared_ptr<std::atomic<qint64>> writerCpu_ = std::make_shared<std::atomic<qint64>>(0);
    bool ended_ = false;

    void releaseDocument() {
        if (document_) {
            document_->dispose();
            document_.reset();
        }
    }

    bool busy() const { return rendering_ > 0 || pausing_ || writing_ || saving_; }

    // Like then(), but `done` (bookkeeping that cannot fail) runs first however the future
    // ended, and after a failure elsewhere the step is skipped and the export settles.
    template <typename T, typename Done, typename Step>
    void track(QFuture<T> future, Done done, Step step) {
        engine::whenDone(future, [self = shared_from_this(), done = std::move(done),
                                  step = std::move(step)](QFuture<T> finished) mutable {
            PdfExportJob& job = *self;
            done();
            job.guarded([&] {
                if constexpr (std::is_void_v<T>) {
                    engine::takeResult(std::move(finished));
                    if (job.failure_)
                        return job.settle();
                    step();
                } else {
                    T value = engine::takeResult(std::move(finished));
                    if (job.failure_)
                        return job.settle();
                    step(std::move(value));
                }
            });
        });
    }

    void fail(std::exception_ptr error) {
        if (!failure_)
            failure_ = error;
        settle();
    }

    // Ends a failed export once nothing it started is still under way.
    void settle() {
        if (!failure_ || busy() || ended_)
            return;
        releaseDocument();
        pending_.clear();
        writer_.reset();
        ended_ = true;
        promise_->setException(failure_);
        promise_->finish();
    }

    void addTime(qint64 PdfExportTimings::*field, qint64 ns) {
        if (options_.timings)
            (*options_.timings).*field += ns;
    }

    void loadContent() {
        if (notebook_ == notebooks_.size()) {
            for (const NotebookPtr& notebook : notebooks_)
                total_ += int(notebook->pages.size());
            if (progress_)
                progress_(0, total_);
            notebook_ = 0;
            startNotebook();
            return;
        }
        control_->check();
        const NotebookPtr notebook = notebooks_[notebook_];
        if (!notebook)
            throw StateError(QStringLiteral("There is no notebook to export"));
        then(notebook->ensureContent(), [this] {
            control_->check();
            ++notebook_;
            loadContent();
        });
    }

    void startNotebook() {
        if (notebook_ == notebooks_.size()) {
            writeNext();
            return;
        }
        control_->check();
        page_ = 0;
        const Notebook& notebook = *notebooks_[notebook_];
        if (notebook.pdf) {
            // Renders of the notebook before may still finish meanwhile: none of this
            // notebook's pages starts before its document is open.
            opening_ = true;
            then(pdfEngineReady(), [this] {
                control_->check();
                then(openPdfDocument(*notebooks_[notebook_]->pdf), [this](PdfDocumentPtr document) {
                    document_ = std::move(document);
                    opening_ = false;
                    startPages();
                });
            });
        } else {
            startPages();
        }
    }

    int pagesInFlightLimit() const { return std::max(1, pageRasterPool().maxThreadCount()) + 1; }

    // Starts renders of the notebook's next pages while there is room; moves on to the next
    // notebook once all of its pages have rendered.
    void startPages() {
        if (failure_ || pausing_ || opening_ || notebook_ == notebooks_.size())
            return;
        const Notebook& notebook = *notebooks_[notebook_];
        if (page_ == notebook.pages.size()) {
            if (rendering_ > 0)
                return;
            releaseDocument();
            ++notebook_;
            startNotebook();
            return;
        }
        if (qsizetype(pending_.size()) >= pagesInFlightLimit())
            return;
        control_->check();
        pausing_ = true;
        track(exportPause(), [this] { pausing_ = false; }, [this] {
            control_->check();
            startRender();
            startPages();
        });
    }

    void startRender() {
        const std::shared_ptr<const NotePage> snapshot = boardSnapshot(notebooks_[notebook_]->pages[page_]);
        ++page_;
        pending_.push_back({QSizeF(snapshot->width * 72 / 96, snapshot->height * 72 / 96), std::nullopt});
        PendingPage* slot = &pending_.back();
        ++rendering_;
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        track(renderNotePage(snapshot, RenderNotePageOptions{.document = document_,
                                                             .imageMaxDimension = 8192,
                                                             .maxDimension = 8192,
                                                             .pixelRatio = options_.pixelRatio}),
              [this, clock] {
                  --rendering_;
                  addTime(&PdfExportTimings::renderNs, clock->nsecsElapsed());
              },
              [this, slot](QByteArray png) {
                  control_->check();
                  slot->png = std::move(png);
                  writeNext();
                  startPages();
              });
    }

    // The first page in order goes into the document when it has rendered and the
    // writer is free; after the last page, the document is saved.
    void writeNext() {
        if (failure_ || writing_)
            return;
        if (pending_.empty()) {
            if (notebook_ == notebooks_.size() && !saving_)
                save();
            return;
        }
        if (!pending_.front().png)
            return;
        control_->check();
        QByteArray png = std::move(*pending_.front().png);
        const QSizeF points = pending_.front().points;
        pending_.pop_front();
        writing_ = true;
        writeClock_.start();
        std::shared_ptr<PdfPageWriter> writer = writer_;
        track(engine::runInWorker<void>([writer, png = std::move(png), points, cpu = writerCpu_]() mutable {
                  const qint64 start = threadCpuNs();
                  writer->addPage(png, points);
                  png = QByteArray();
                  *cpu += threadCpuNs() - start;
              }),
              [this] {
                  writing_ = false;
                  addTime(&PdfExportTimings::writerNs, writeClock_.nsecsElapsed());
                  addTime(&PdfExportTimings::writerCpuNs, writerCpu_->exchange(0));
              },
              [this] {
                 ++done_;
                 if (progress_)
                     progress_(done_, total_);
                 writeNext();
                 startPages();
             });
    }

    void save() {
        control_->check();
        saving_ = true;
        writeClock_.start();
        std::shared_ptr<PdfPageWriter> writer = writer_;
        track(engine::runInWorker<void>([writer, cpu = writerCpu_] {
                  const qint64 start = threadCpuNs();
                  writer->finish();
                  *cpu += threadCpuNs() - start;
              }),
              [this] {
                  saving_ = false;
                  addTime(&PdfExportTimings::writerCpuNs, writerCpu_->exchange(0));
              },
              [this] {
            if (const std::function<void()>& probe = saveProbe())
                probe();
            const qint64 start = threadCpuNs();
            QByteArray bytes = writer_->read();
            writer_.reset();
            addTime(&PdfExportTimings::writerCpuNs, threadCpuNs() - start);
            addTime(&PdfExportTimings::writerNs, writeClock_.nsecsElapsed());
            control_->check();
            addTime(&PdfExportTimings::wallNs, wall_.nsecsElapsed());
            ended_ = true;
            engine::finishWith(promise_, std::move(bytes));
        });
    }
};

}  // namespace

QFuture<QByteArray> notebooksPdf(QList<NotebookPtr> notebooks, PdfExportControlPtr control, PdfExportProgress progress,
                                 PdfExportOptions options) {
    auto job = std::make_shared<PdfExportJob>(std::move(notebooks), std::move(control), std::move(progress),
                                              std::move(options));
    return job->start();
}

void setPdfExportSaveProbe(std::function<void()> probe) { saveProbe() = std::move(probe); }

}  // namespace notes
