#include "documents/PageImagesZip.h"

#include "documents/RenderNotePage.h"
#include "documents/StepChain.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <ctime>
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
    QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        throw StateError(QStringLiteral("The archive cannot be read back"));
    return bytes;
}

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
            nextPage();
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
    qsizetype next_ = 0;
    QElapsedTimer clock_;
    bool ended_ = false;

    void addTime(qint64 PageImagesZipTimings::*field, qint64 ns) {
        if (options_.timings)
            (*options_.timings).*field += ns;
    }

    void fail(std::exception_ptr error) {
        spool_.close();
        folder_.reset();
        if (ended_)
            return;
        ended_ = true;
        promise_->setException(error);
        promise_->finish();
    }

    void nextPage() {
        if (next_ == pages_.size()) {
            writeOut();
            return;
        }
        const PageImageEntry& entry = pages_[next_];
        if (!entry.page)
            throw StateError(QStringLiteral("There is no page to export"));
        clock_.start();
        then(renderNotePage(entry.page, RenderNotePageOptions{.document = document_, .pixelRatio = options_.pixelRatio}),
             [this](QByteArray png) {
                 addTime(&PageImagesZipTimings::renderNs, clock_.nsecsElapsed());
                 clock_.start();
                 const SpooledImage image{pageImageEntryName(pages_[next_].position), spool_.pos(), png.size()};
                 if (spool_.write(png) != png.size())
                     throw StateError(QStringLiteral("The page image cannot be spooled: ") + spool_.errorString());
                 images_.append(image);
                 addTime(&PageImagesZipTimings::archiveNs, clock_.nsecsElapsed());
                 ++next_;
                 nextPage();
             });
    }

    void writeOut() {
        clock_.start();
        if (!spool_.flush())
            throw StateError(QStringLiteral("The page images cannot be spooled: ") + spool_.errorString());
        spool_.close();
        // The folder stays alive with the worker that writes into it.
        std::shared_ptr<QTemporaryDir> folder = folder_;
        then(engine::runInWorker<QByteArray>([folder, images = images_]() {
                 const QString archivePath = folder->filePath(QStringLiteral("pages.zip"));
                 writeArchive(folder->filePath(QStringLiteral("pages.spool")), archivePath, images);
                 return readWhole(archivePath);
             }),
             [this](QByteArray bytes) {
                 folder_.reset();
                 addTime(&PageImagesZipTimings::archiveNs, clock_.nsecsElapsed());
                 ended_ = true;
                 engine::finishWith(promise_, std::move(bytes));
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
