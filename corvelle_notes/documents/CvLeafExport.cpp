/*
 * Exports notebooks one after another as cvleaf files and reports the end as a sentence in a
 * future. For each notebook the job loads the content, makes a thumbnail from the first page or
 * the application icon, has the file encoded and, if asked, wraps it in a ZIP. It then saves the
 * file at once or keeps it in memory for one share step at the end. Options, saving and sharing
 * are callbacks given by the caller, and an export whose screen has gone stops before the next
 * save or share.
 */
#include "documents/CvLeafExport.h"

#include "documents/BoundedImageDecoder.h"
#include "documents/CvLeafJobs.h"
#include "documents/CvLeafTransport.h"
#include "documents/PdfEngine.h"
#include "documents/RenderNotePage.h"
#include "documents/StepChain.h"
#include "engine/Engine.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace notes {

namespace {

constexpr QSize kThumbnailSize(360, 480);

QString& assetsFolderOverride() {
    static QString folder;
    return folder;
}

QString assetsFolder() {
    if (!assetsFolderOverride().isEmpty())
        return assetsFolderOverride();
    if (const engine::Engine* engine = engine::Engine::current())
        return engine->assetsPath();
    return QString();
}

// The picture decoded to the given width, its shape kept.
QImage decodedToWidth(QIODevice* device, int width) {
    allowPicturesWithinTheBound();
    QImageReader reader(device);
    const QSize size = reader.size();
    // The height follows the width: 1200 x 1600 at width 360 becomes 360 x 480. A picture of 10000
    // x 5 would round to height 0, so 1 is the least. When the reader cannot tell the size
    // beforehand, the picture is decoded at its own size and fitted() scales it later.
    if (size.isValid() && size.width() > 0)
        reader.setScaledSize(QSize(width, std::max(1, int(std::lround(double(size.height()) * width / size.width())))));
    QImage image = reader.read();
    if (image.isNull())
        throw StateError(QStringLiteral("The thumbnail picture cannot be decoded: ") + reader.errorString());
    return image;
}

// The picture scaled to fit inside the area, centred.
QRectF fitted(QSize picture, const QRectF& area) {
    // The smaller ratio is taken so that both sides fit: 360 x 600 in an area of 360 x 480 gives
    // min(1, 0.8), a picture of 288 x 480 starting at x = 36. Neither side of the picture may be
    // zero.
    const double scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QByteArray thumbnailPng(const QImage& picture, const QRectF& area) {
    QImage canvas(kThumbnailSize, QImage::Format_RGB32);
    // The format has no transparency, so transparent parts of the picture and the margins around
    // it come out white.
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is encoded.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fitted(picture.size(), area), picture);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(canvas))
        throw StateError(QStringLiteral("The thumbnail cannot be encoded: ") + writer.errorString());
    return png;
}

QByteArray iconThumbnail() {
    QFile icon(assetsFolder() + QStringLiteral("/app_icon_original.png"));
    if (!icon.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("The application icon cannot be read: ") + icon.errorString());
    // The area is centred on the 360 x 480 canvas: 80 + 200 + 80 across and 140 + 200 + 140 down.
    return thumbnailPng(decodedToWidth(&icon, 200), QRectF(80, 140, 200, 200));
}

QByteArray pageThumbnail(QByteArray png) {
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    return thumbnailPng(decodedToWidth(&buffer, kThumbnailSize.width()), QRectF(QPointF(0, 0), kThumbnailSize));
}

// The first-page thumbnail: the page rendered with the notebook's own background PDF,
// which is opened for it and disposed of whichever way the render ends.
QFuture<QByteArray> firstPageThumbnail(NotebookPtr notebook) {
    if (notebook->pages.isEmpty())
        return engine::failedFuture<QByteArray>(StateError(QStringLiteral("The notebook has no page")));
    auto promise = engine::startedPromise<QByteArray>();
    const auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    const auto render = [promise, fail, notebook](PdfDocumentPtr document) {
        engine::whenDone(renderNotePage(notebook->pages.first(), RenderNotePageOptions{.document = document}),
                         [promise, fail, document](QFuture<QByteArray> done) {
                             // Disposal comes before the result is taken, because taking the
                             // result of a failed render throws. The capture keeps the document
                             // alive until then.
                             if (document)
                                 document->dispose();
                             try {
                                 engine::finishWith(promise, pageThumbnail(engine::takeResult(std::move(done))));
                             } catch (...) {
                                 fail(std::current_exception());
                             }
                         });
    };
    if (!notebook->pdf) {
        render(nullptr);
        return promise->future();
    }
    engine::whenDone(openPdfDocumentWhenReady(*notebook->pdf), [fail, render](QFuture<PdfDocumentPtr> opened) {
        try {
            render(engine::takeResult(std::move(opened)));
        } catch (...) {
            fail(std::current_exception());
        }
    });
    return promise->future();
}

// One export from the options to the final sentence. Each step hands its successor to then(), so
// notebooks are handled strictly in turn. Steps throw instead of calling fail(), which the friend
// line lets StepChain reach. exportCvLeafs drops its pointer on return, so keeping the job alive
// between steps rests with StepChain.
class CvExportJob : public StepChain<CvExportJob> {
    friend class StepChain<CvExportJob>;

public:
    CvExportJob(QList<NotebookPtr> notebooks, bool share, CvExportSteps steps)
        : notebooks_(std::move(notebooks)), share_(share), steps_(std::move(steps)),
          promise_(engine::startedPromise<QString>()) {}

    QFuture<QString> start() {
        guarded([this] {
            if (!steps_.askOptions)
                throw StateError(QStringLiteral("The export has no options step"));
            then(steps_.askOptions(), [this](std::optional<CvExportOptions> options) {
                if (!options)
                    return finish(QStringLiteral("書き出しをキャンセルしました。"));
                options_ = std::move(*options);
                nextNotebook();
            });
        });
        return promise_->future();
    }

private:
    QList<NotebookPtr> notebooks_;
    bool share_;
    CvExportSteps steps_;
    CvExportOptions options_;
    std::shared_ptr<QPromise<QString>> promise_;
    QList<CvExportFile> files_;
    qsizetype next_ = 0;
    bool ended_ = false;

    void fail(std::exception_ptr error) {
        // Only the first ending counts: a promise may be finished once, so a later error or
        // sentence is dropped.
        if (ended_)
            return;
        ended_ = true;
        promise_->setException(error);
        promise_->finish();
    }

    void finish(QString sentence) {
        if (ended_)
            return;
        ended_ = true;
        engine::finishWith(promise_, std::move(sentence));
    }

    // Without a stillShown step the screen counts as shown.
    bool shown() const { return !steps_.stillShown || steps_.stillShown(); }

    QString savedSentence() const {
        return QString::number(notebooks_.size()) + QStringLiteral("冊のファイルを保存しました。");
    }

    void nextNotebook() {
        // next_ moves on in keep(), so it still names the current notebook through the steps
        // below. An empty list goes straight to allWritten().
        if (next_ == notebooks_.size())
            return allWritten();
        const NotebookPtr notebook = notebooks_[next_];
        if (!notebook)
            throw StateError(QStringLiteral("There is no notebook to export"));
        // The content has to be loaded before the thumbnail and toJson read the notebook.
        then(notebook->ensureContent(), [this, notebook] {
            then(cvThumbnail(notebook, options_.thumbnail), [this, notebook](QByteArray thumbnail) {
                CvLeafEncodeMessage message{notebook->toJson(), std::move(thumbnail), options_.password,
                                            options_.thumbnail};
                then(encodeCvLeafJob(std::move(message)), [this](QByteArray cvleaf) { written(std::move(cvleaf)); });
            });
        });
    }

    void written(QByteArray cvleaf) {
        // Taken before keep() raises next_. Files are numbered from 1, and a wrapped file shares
        // its number with the .cvleaf inside it.
        const int n = int(next_) + 1;
        if (!options_.zip)
            return keep(CvExportFile{cvExportFileName(n, false), QStringLiteral("application/vnd.corvelle.cvleaf"),
                                     std::move(cvleaf)});
        then(engine::runInWorker<QByteArray>([name = cvExportFileName(n, false), cvleaf = std::move(cvleaf)] {
                 return CvLeafTransport::wrap(name, cvleaf);
             }),
             [this, n](QByteArray wrapped) {
                 keep(CvExportFile{cvExportFileName(n, true), QStringLiteral("application/zip"), std::move(wrapped)});
             });
    }

    void keep(CvExportFile file) {
        ++next_;
        // Sharing collects the finished files in memory, since the share step takes them together.
        // Saving hands over each file before the next notebook is started, so earlier files stay
        // if a later one fails.
        if (share_) {
            files_.append(std::move(file));
            return nextNotebook();
        }
        saveThen(std::move(file), [this] { nextNotebook(); });
    }

    // Saves one file through the save step, then goes on; a screen gone or a cancelled
    // dialog ends the export with its sentence (the files saved before stay).
    template <typename F>
    void saveThen(CvExportFile file, F next) {
        if (!shown())
            return finish(QStringLiteral("書き出しを中止しました。"));
        if (!steps_.save)
            throw StateError(QStringLiteral("The export has no save step"));
        then(steps_.save(std::move(file)), [this, next = std::move(next)](bool saved) mutable {
            if (!saved)
                return finish(QStringLiteral("保存をキャンセルしました（完了済みのファイルは残ります）。"));
            next();
        });
    }

    void allWritten() {
        if (!shown())
            return finish(QStringLiteral("書き出しを中止しました。"));
        if (!share_)
            return finish(savedSentence());
        if (!steps_.share)
            throw StateError(QStringLiteral("The export has no share step"));
        then(steps_.share(files_), [this](CvShareOutcome outcome) {
            // Dismissed and Completed drop the kept files and end the export. Unavailable leaves
            // them for saveKept(), which saves the same bytes without encoding again.
            switch (outcome) {
            case CvShareOutcome::Dismissed:
                files_.clear();
                return finish(QStringLiteral("共有をキャンセルしました。"));
            case CvShareOutcome::Completed:
                files_.clear();
                return finish(QStringLiteral("共有シートを終了しました。保存結果は共有先で確認してください。"));
            case CvShareOutcome::Unavailable:
                return saveKept();
            }
        });
    }

    // Without a share sheet the kept files are saved one by one, from the first.
    void saveKept() {
        // Reached once the last file is saved. Each notebook gave one file, so the count of
        // notebooks in the sentence is also the number saved.
        if (files_.isEmpty())
            return finish(savedSentence());
        CvExportFile file = files_.takeFirst();
        saveThen(std::move(file), [this] { saveKept(); });
    }
};

}  // namespace

QString cvExportFileName(int n, bool zip) {
    return QStringLiteral("Quillvane-") + QString::number(n) + (zip ? QStringLiteral(".zip") : QStringLiteral(".cvleaf"));
}

QFuture<QByteArray> cvThumbnail(NotebookPtr notebook, QString kind) {
    if (!notebook)
        return engine::failedFuture<QByteArray>(StateError(QStringLiteral("There is no notebook")));
    // Any other kind, even an unknown one, gets the icon, while the export passes the kind on to
    // the encoder as it was given.
    if (kind == QStringLiteral("firstPage"))
        return firstPageThumbnail(std::move(notebook));
    // The icon is drawn within this call; the catch turns its errors into a failed future, so that
    // callers meet them where they read the result.
    try {
        return engine::readyFuture(iconThumbnail());
    } catch (...) {
        return engine::failedFuture<QByteArray>(std::current_exception());
    }
}

void setCvThumbnailAssetsFolder(QString folder) { assetsFolderOverride() = std::move(folder); }

QFuture<QString> exportCvLeafs(QList<NotebookPtr> notebooks, bool share, CvExportSteps steps) {
    auto job = std::make_shared<CvExportJob>(std::move(notebooks), share, std::move(steps));
    return job->start();
}

}  // namespace notes
