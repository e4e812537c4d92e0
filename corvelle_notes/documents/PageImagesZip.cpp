#include "documents/PageImagesZip.h"

#include "documents/RenderNotePage.h"
#include "documents/StepChain.h"
#include "documents/StoredZipArchive.h"
#include "documents/ZipFields.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <utility>

namespace notes {

namespace {

// The archive. Pages render in parallel on the page pool (at most as many at once as the
// pool has workers, plus one) and go into the archive in page order as they come in; a
// page that finishes before an earlier one waits for it, without holding up the next
// render. A failure stops new renders at once; the archive ends with it once the renders
// under way have settled.
class PageImagesZipJob : public StepChain<PageImagesZipJob> {
    friend class StepChain<PageImagesZipJob>;

public:
    PageImagesZipJob(QList<PageImageEntry> pages, PdfDocumentPtr document, PageImagesZipOptions options)
        : pages_(std::move(pages)), document_(std::move(document)), options_(std::move(options)),
          promise_(engine::startedPromise<QByteArray>()) {}

    QFuture<QByteArray> start() {
        guarded([this] { startRenders(); });
        return promise_->future();
    }

private:
    QList<PageImageEntry> pages_;
    PdfDocumentPtr document_;
    PageImagesZipOptions options_;
    std::shared_ptr<QPromise<QByteArray>> promise_;
    StoredZipArchive archive_;
    std::time_t modified_ = std::time(nullptr);
    qsizetype next_ = 0;                              // the next page to start
    qsizetype archived_ = 0;                          // pages in the archive
    std::deque<std::optional<QByteArray>> rendered_;  // started, not yet archived, in order
    int rendering_ = 0;
    std::exception_ptr failure_;
    QElapsedTimer clock_;
    bool ended_ = false;

    void addTime(qint64 PageImagesZipTimings::*field, qint64 ns) {
        if (options_.timings)
            (*options_.timings).*field += ns;
    }

    void fail(std::exception_ptr error) {
        if (!failure_)
            failure_ = error;
        settle();
    }

    void settle() {
        if (!failure_ || rendering_ > 0 || ended_)
            return;
        rendered_.clear();
        archive_ = StoredZipArchive();
        ended_ = true;
        promise_->setException(failure_);
        promise_->finish();
    }

    int inFlightLimit() const { return std::max(1, pageRasterPool().maxThreadCount()) + 1; }

    void startRenders() {
        while (!failure_ && next_ < pages_.size() && rendering_ < inFlightLimit()) {
            const PageImageEntry& entry = pages_[next_++];
            if (!entry.page)
                throw StateError(QStringLiteral("There is no page to export"));
            rendered_.emplace_back();
            std::optional<QByteArray>* slot = &rendered_.back();
            ++rendering_;
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            engine::whenDone(
                renderNotePage(entry.page, RenderNotePageOptions{.document = document_, .pixelRatio = options_.pixelRatio}),
                [self = shared_from_this(), slot, clock](QFuture<QByteArray> done) {
                    PageImagesZipJob& job = *self;
                    --job.rendering_;
                    job.addTime(&PageImagesZipTimings::renderNs, clock->nsecsElapsed());
                    job.guarded([&] {
                        QByteArray png = engine::takeResult(std::move(done));
                        if (job.failure_)
                            return job.settle();
                        *slot = std::move(png);
                        job.archiveReady();
                        job.startRenders();
                    });
                });
        }
        if (!failure_ && next_ == pages_.size() && rendered_.empty())
            finish();
    }

    // Adds the rendered images at the front to the archive, in page order. The first one
    // tells how large the archive will be, about.
    void archiveReady() {
        clock_.start();
        while (!rendered_.empty() && rendered_.front()) {
            const QByteArray& png = *rendered_.front();
            if (archived_ == 0)
                archive_.reserveMore((png.size() + png.size() / 8 + 128) * (pages_.size() + 1));
            archive_.add(pageImageEntryName(pages_[archived_].position).toUtf8(), png,
                         zipfields::kRegularFileAttributes >> 16, modified_);
            ++archived_;
            rendered_.pop_front();
        }
        addTime(&PageImagesZipTimings::archiveNs, clock_.nsecsElapsed());
    }

    void finish() {
        clock_.start();
        QByteArray bytes = archive_.finish();
        addTime(&PageImagesZipTimings::archiveNs, clock_.nsecsElapsed());
        ended_ = true;
        engine::finishWith(promise_, std::move(bytes));
    }
};

}  // namespace

QString pageImageEntryName(int position) {
    return QStringLiteral("page-") + QString::number(position).rightJustified(3, QLatin1Char('0')) +
           QStringLiteral(".png");
}

QFuture<QByteArray> pageImagesZip(QList<PageImageEntry> pages, PdfDocumentPtr document, PageImagesZipOptions options) {
    auto job = std::make_shared<PageImagesZipJob>(std::move(pages), std::move(document), std::move(options));
    return job->start();
}

}  // namespace notes
