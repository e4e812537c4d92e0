#include "documents/RenderNotePage.h"

#include "documents/CoveringSquare.h"
#include "documents/PagePhotoCodec.h"
#include "documents/StepChain.h"
#include "engine/Futures.h"
#include "ink/InkActivity.h"
#include "ink/InkPainter.h"
#include "ink/PaperPattern.h"
#include "model/FormatError.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace notes {

namespace {

RenderInterruptionProbe& interruptionProbe() {
    static RenderInterruptionProbe probe;
    return probe;
}

// Where a background image of the given size lies in the page: scaled to fit inside the
// page with its aspect ratio kept, centred.
QRectF fittedInPage(QSize image, double width, double height) {
    const double scale = std::min(width / image.width(), height / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    return QRectF(QPointF((width - size.width()) / 2, (height - size.height()) / 2), size);
}

// One render, from the first interruption test to the PNG bytes. It runs on the UI
// thread; each wait for the engine (decoding, the PDF page, encoding) continues it from
// the event loop. Everything it holds is released when it ends, whichever way.
class RenderJob : public StepChain<RenderJob> {
    friend class StepChain<RenderJob>;

public:
    RenderJob(std::shared_ptr<const NotePage> page, RenderNotePageOptions options)
        : page_(std::move(page)), options_(std::move(options)), promise_(engine::startedPromise<QByteArray>()) {}

    ~RenderJob() { releaseAll(); }

    QFuture<QByteArray> start() {
        guarded([this] { begin(); });
        return promise_->future();
    }

private:
    std::shared_ptr<const NotePage> page_;
    RenderNotePageOptions options_;
    std::shared_ptr<QPromise<QByteArray>> promise_;
    int tests_ = 0;
    QRectF region_;
    double scale_ = 1;
    QSize output_;
    PagePhotoDecoderPtr decoder_;
    PdfBitmapPtr bitmap_;
    ImageHandle background_;
    QList<std::pair<NoteTextPtr, ImageHandle>> photos_;
    qsizetype nextObject_ = 0;
    ImageHandle canvas_;
    bool ended_ = false;

    // The interruption test: fails the render when it may give way and ink is busy.
    void giveWayToInk() {
        ++tests_;
        if (const RenderInterruptionProbe& probe = interruptionProbe())
            probe(tests_);
        if (options_.interruptible && InkActivity::instance()->busy())
            throw PreviewNotNeeded();
    }

    void releaseAll() {
        if (decoder_) {
            decoder_->release();
            decoder_.reset();
        }
        if (bitmap_) {
            bitmap_->release();
            bitmap_.reset();
        }
        background_.dispose();
        for (auto& [object, photo] : photos_)
            photo.dispose();
        photos_.clear();
        canvas_.dispose();
    }

    void fail(std::exception_ptr error) {
        releaseAll();
        if (ended_)
            return;
        ended_ = true;
        promise_->setException(error);
        promise_->finish();
    }

    void succeed(QByteArray png) {
        releaseAll();
        ended_ = true;
        engine::finishWith(promise_, std::move(png));
    }

    void begin() {
        giveWayToInk();
        page_ = boardSnapshot(page_);
        const NotePage& page = *page_;

        const QRectF pageRect(0, 0, page.width, page.height);
        double left = options_.region ? options_.region->left() : 0;
        double top = options_.region ? options_.region->top() : 0;
        double right = options_.region ? options_.region->right() : page.width;
        double bottom = options_.region ? options_.region->bottom() : page.height;
        if (!options_.contentRegion) {
            left = std::max(left, pageRect.left());
            top = std::max(top, pageRect.top());
            right = std::min(right, pageRect.right());
            bottom = std::min(bottom, pageRect.bottom());
        }
        if (!(left < right) || !(top < bottom))
            throw StateError(QStringLiteral("範囲が空です"));
        region_ = QRectF(QPointF(left, top), QPointF(right, bottom));

        const double w = region_.width();
        const double h = region_.height();
        scale_ = options_.pixelRatio;
        if (options_.maxDimension)
            scale_ = std::min(scale_, *options_.maxDimension / std::max(w, h));
        if (!std::isfinite(scale_) || scale_ <= 0)
            throw StateError(QStringLiteral("The render scale must be a positive finite number"));
        const double width = std::round(w * scale_);
        const double height = std::round(h * scale_);
        if (!(width < 1e6) || !(height < 1e6))
            throw StateError(QStringLiteral("The page image would be too large"));
        output_ = QSize(std::max(1, int(width)), std::max(1, int(height)));
        loadBackground();
    }

    void loadBackground() {
        const NotePage& page = *page_;
        if (page.image) {
            const QSizeF size(region_.width() * scale_, region_.height() * scale_);
            then(boundedPagePhotoCodec(*page.image, size, options_.imageMaxDimension),
                 [this](PagePhotoDecoderPtr decoder) {
                     decoder_ = std::move(decoder);
                     then(decoder_->firstFrame(), [this](ImageHandle frame) {
                         background_ = std::move(frame);
                         decoder_->release();
                         decoder_.reset();
                         giveWayToInk();
                         decodeNextPhoto();
                     });
                 });
        } else if (page.pdfPage) {
            if (!options_.document)
                throw StateError(QStringLiteral("PDF読み込み中です"));
            const qint64 index = *page.pdfPage - 1;
            if (index < 0 || index >= options_.document->pageCount())
                throw pdfPageRangeError(index, options_.document->pageCount());
            const std::optional<QSize> size =
                backgroundPdfBitmapSize(options_.document->pages()[index], page.width, scale_, options_.pixelRatio,
                                        options_.imageMaxDimension);
            if (!size)
                throw StateError(QStringLiteral("PDFの描画に失敗"));
            then(renderPdfPage(options_.document, index, *size), [this](PdfBitmapPtr bitmap) {
                if (!bitmap)
                    throw StateError(QStringLiteral("PDFの描画に失敗"));
                bitmap_ = std::move(bitmap);
                then(pdfBitmapImage(bitmap_), [this](ImageHandle image) {
                    bitmap_->release();
                    bitmap_.reset();
                    background_ = std::move(image);
                    giveWayToInk();
                    decodeNextPhoto();
                });
            });
        } else {
            decodeNextPhoto();
        }
    }

    // The photos of visible objects whose covering square reaches into the region, one
    // after the other in list order.
    void decodeNextPhoto() {
        const NotePage& page = *page_;
        while (nextObject_ < page.texts.size()) {
            const NoteTextPtr object = page.texts[nextObject_++];
            if (!object->photo || !page.isVisible(*object))
                continue;
            giveWayToInk();
            const QRectF square = coveringSquare(*object);
            if (!(square.right() > region_.left() && square.left() < region_.right() &&
                  square.bottom() > region_.top() && square.top() < region_.bottom()))
                continue;
            const QSizeF size(object->width * scale_, object->height * scale_);
            then(boundedPagePhotoCodec(*object->photo, size, options_.imageMaxDimension),
                 [this, object](PagePhotoDecoderPtr decoder) {
                     decoder_ = std::move(decoder);
                     then(decoder_->firstFrame(), [this, object](ImageHandle frame) {
                         photos_.append({object, std::move(frame)});
                         decoder_->release();
                         decoder_.reset();
                         giveWayToInk();
                         decodeNextPhoto();
                     });
                 });
            return;
        }
        paint();
    }

    void paint() {
        giveWayToInk();
        const NotePage& page = *page_;
        QImage image(output_, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            throw StateError(QStringLiteral("The page image would be too large"));
        // The last row and column may lie partly outside the region: white all over first.
        image.fill(Qt::white);
        {
            QPainter canvas(&image);
            canvas.setRenderHint(QPainter::Antialiasing);
            canvas.setRenderHint(QPainter::SmoothPixmapTransform);
            canvas.scale(scale_, scale_);
            canvas.translate(-region_.left(), -region_.top());
            canvas.setClipRect(region_);
            canvas.fillRect(region_, Qt::white);
            if (options_.contentRegion) {
                paintNotePaper(canvas, page);
                canvas.setClipRect(*options_.contentRegion, Qt::IntersectClip);
            }
            if (!background_.isNull())
                canvas.drawImage(fittedInPage(background_.image().size(), page.width, page.height),
                                 background_.image());
            PhotoMap photos;
            photos.reserve(photos_.size());
            for (const auto& [object, photo] : photos_)
                photos.append({object, photo.image()});
            InkPainter painter(page_, InkPainterOptions{.cacheStrokes = false,
                                                        .clipToPage = true,
                                                        .drawPaper = !options_.contentRegion,
                                                        .photos = std::move(photos)});
            painter.paint(canvas, QSizeF(page.width, page.height));
        }
        canvas_ = ImageHandle(std::move(image));
        // The decoded pictures have served once the content is painted.
        background_.dispose();
        for (auto& [object, photo] : photos_)
            photo.dispose();
        photos_.clear();
        giveWayToInk();
        encode();
    }

    void encode() {
        giveWayToInk();
        QImage pixels = canvas_.image();
        canvas_.dispose();
        then(engine::runInWorker<QByteArray>([pixels = std::move(pixels)]() mutable {
                 QByteArray png;
                 QBuffer buffer(&png);
                 buffer.open(QIODevice::WriteOnly);
                 // The page is opaque: no alpha channel in the file.
                 pixels.convertTo(QImage::Format_RGB32);
                 QImageWriter writer(&buffer, "png");
                 if (!writer.write(pixels))
                     throw StateError(QStringLiteral("The page image cannot be encoded: ") + writer.errorString());
                 pixels = QImage();
                 return png;
             }),
             [this](QByteArray png) { succeed(std::move(png)); });
    }
};

}  // namespace

QFuture<QByteArray> renderNotePage(std::shared_ptr<const NotePage> page, RenderNotePageOptions options) {
    if (!page)
        return engine::failedFuture<QByteArray>(StateError(QStringLiteral("There is no page to render")));
    auto job = std::make_shared<RenderJob>(std::move(page), std::move(options));
    return job->start();
}

std::optional<QSize> backgroundPdfBitmapSize(const PdfPageInfo& pdfPage, double pageWidth, double scale,
                                             double pixelRatio, int imageMaxDimension) {
    if (!std::isfinite(pdfPage.width) || !std::isfinite(pdfPage.height) || pdfPage.width <= 0 || pdfPage.height <= 0)
        return std::nullopt;
    const double bound = std::max(600, imageMaxDimension);
    double width = pixelRatio == 1 ? 1200 : std::clamp(pageWidth * scale, 600.0, bound);
    if (!std::isfinite(width))
        return std::nullopt;
    double height = width * (pdfPage.height / pdfPage.width);
    // A very tall or very wide page must not ask for gigabytes: the longer side is held
    // to the bound exactly, the other follows the shape.
    if (height > bound && height >= width) {
        width = width * (bound / height);
        height = bound;
    } else if (width > bound) {
        height = height * (bound / width);
        width = bound;
    }
    return QSize(std::max(1, int(width)), std::max(1, int(height)));
}

void setRenderInterruptionProbe(RenderInterruptionProbe probe) { interruptionProbe() = std::move(probe); }

}  // namespace notes
