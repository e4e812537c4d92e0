#include "documents/PageImagesZip.h"

#include "documents/HugePages.h"
#include "documents/RenderNotePage.h"
#include "documents/StepChain.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <optional>
#include <utility>

namespace notes {

namespace {

// Regular file, read and write for the owner, read for everyone else.
constexpr zip_uint32_t kEntryMode = 0100644;

struct SpooledImage {
    QString name;
    qint64 offset = 0;
    qint64 length = 0;
};

// Writes the archive of the spooled images into `archivePath`.
void writeArchive(const QString& spoolPath, const QString& archivePath, const QList<SpooledImage>& images) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive)
        throw StateError(QStringLiteral("The archive cannot be created (libzip error %1)").arg(code));
    const auto failWith = [archive](const char* what) {
        const QString message = QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        throw StateError(message);
    };
    const QByteArray spool = QFile::encodeName(spoolPath);
    const time_t now = std::time(nullptr);
    for (const SpooledImage& image : images) {
        zip_source_t* source =
            zip_source_file(archive, spool.constData(), zip_uint64_t(image.offset), zip_int64_t(image.length));
        if (!source)
            failWith("The page image cannot be read");
        const zip_int64_t index = zip_file_add(archive, image.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            failWith("The page image cannot be added");
        }
        const auto entry = zip_uint64_t(index);
        // PNG is compressed already: the images are stored as they are.
        if (zip_set_file_compression(archive, entry, ZIP_CM_STORE, 0) < 0 ||
            zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, kEntryMode << 16) < 0 ||
            zip_file_set_mtime(archive, entry, now, 0) < 0)
            failWith("The page image entry cannot be described");
    }
    if (zip_close(archive) < 0)
        failWith("The archive cannot be written");
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("The archive cannot be read back: ") + file.errorString());
    QByteArray bytes = largeBuffer(file.size());
    if (file.read(bytes.data(), bytes.size()) != bytes.size() || !file.atEnd())
        throw StateError(QStringLiteral("The archive cannot be read back"));
    return bytes;
}

// The archive. Pages render in parallel on the page pool (at most as many at once as the
// pool has workers, plus one) and are spooled in page order as they come in. A failure
// stops new renders at once; the archive ends with it once the renders under way have
// settled, and the folder goes with it.
class PageImagesZipJob : public StepChain<PageImagesZipJob> {
    friend class StepChain<PageImagesZipJob>;

public:
    PageImagesZipJob(QList<PageImageEntry> pages, PdfDocumentPtr document, PageImagesZipOptions options)
        : pages_(std::move(pages)), document_(std::move(document)), options_(std::move(options)),
          promise_(engine::startedPromise<QByteArray>()) {}

    QFuture<QByteArray> start() {
        guarded([this] {
            if (!folder_->isValid())
                throw StateError(QStringLiteral("The temporary folder cannot be created: ") + folder_->errorString());
            spool_.setFileName(folder_->filePath(QStringLiteral("pages.spool")));
            if (!spool_.open(QIODevice::WriteOnly))
                throw StateError(QStringLiteral("The temporary file cannot be created: ") + spool_.errorString());
            startRenders();
        });
        return promise_->future();
    }

private:
    QList<PageImageEntry> pages_;
    PdfDocumentPtr document_;
    PageImagesZipOptions options_;
    std::shared_ptr<QPromise<QByteArray>> promise_;
    std::shared_ptr<QTemporaryDir> folder_ =
        std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillvane-pages-XXXXXX"));
    QFile spool_;
    QList<SpooledImage> images_;
    qsizetype next_ = 0;                    // the next page to start
    std::deque<std::optional<QByteArray>> rendered_;  // started, not yet spooled, in order
    int rendering_ = 0;
    bool writing_ = false;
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
        if (!failure_ || rendering_ > 0 || writing_ || ended_)
            return;
        spool_.close();
        rendered_.clear();
        folder_.reset();
        ended_ = true;
        promise_->setException(failure_);
        promise_->finish();
    }

    int inFlightLimit() const { return std::max(1, pageRasterPool().maxThreadCount()) + 1; }

    void startRenders() {
        while (!failure_ && next_ < pages_.size() && qsizetype(rendered_.size()) < inFlightLimit()) {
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
                        job.spoolReady();
                        job.startRenders();
                    });
                });
        }
        if (!failure_ && next_ == pages_.size() && rendered_.empty())
            writeOut();
    }

    // Spools the rendered images at the front, in page order.
    void spoolReady() {
        clock_.start();
        while (!rendered_.empty() && rendered_.front()) {
            const QByteArray& png = *rendered_.front();
            const SpooledImage image{pageImageEntryName(pages_[images_.size()].position), spool_.pos(), png.size()};
            if (spool_.write(png) != png.size())
                throw StateError(QStringLiteral("The page image cannot be spooled: ") + spool_.errorString());
            images_.append(image);
            rendered_.pop_front();
        }
        addTime(&PageImagesZipTimings::archiveNs, clock_.nsecsElapsed());
    }

    void writeOut() {
        clock_.start();
        if (!spool_.flush())
            throw StateError(QStringLiteral("The page images cannot be spooled: ") + spool_.errorString());
        spool_.close();
        // The folder stays alive with the worker that writes into it.
        std::shared_ptr<QTemporaryDir> folder = folder_;
        writing_ = true;
        engine::whenDone(engine::runInWorker<QByteArray>([folder, images = images_]() {
                             const QString archivePath = folder->filePath(QStringLiteral("pages.zip"));
                             writeArchive(folder->filePath(QStringLiteral("pages.spool")), archivePath, images);
                             return readWhole(archivePath);
                         }),
                         [self = shared_from_this()](QFuture<QByteArray> done) {
                             PageImagesZipJob& job = *self;
                             job.writing_ = false;
                             job.guarded([&] {
                                 QByteArray bytes = engine::takeResult(std::move(done));
                                 job.folder_.reset();
                                 job.addTime(&PageImagesZipTimings::archiveNs, job.clock_.nsecsElapsed());
                                 job.ended_ = true;
                                 engine::finishWith(job.promise_, std::move(bytes));
                             });
                         });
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
