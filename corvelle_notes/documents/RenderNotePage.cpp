#include "documents/RenderNotePage.h"

#include "documents/CoveringSquare.h"
#include "documents/HugePages.h"
#include "documents/PageImagePng.h"
#include "documents/PagePhotoCodec.h"
#include "documents/StepChain.h"
#include "engine/Futures.h"
#include "ink/InkActivity.h"
#include "ink/InkPainter.h"
#include "ink/PaperPattern.h"
#include "model/FormatError.h"

#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace notes {

namespace {

RenderInterruptionProbe& interruptionProbe() {
    static RenderInterruptionProbe probe;
    return probe;
}

// A page image in memory of its own, advised into huge pages: a fresh printed page then
// costs a few dozen page faults, not thousands.
QImage newPageImage(QSize size) {
    constexpr size_t kHugePage = size_t(2) << 20;
    const qsizetype rowBytes = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(rowBytes) * size_t(std::max(0, size.height()));
    if (size.isEmpty() || bytes < 4 * kHugePage || size.width() > (1 << 20))
        return QImage(size, QImage::Format_ARGB32_Premultiplied);
    void* base = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) & ~(kHugePage - 1));
    if (base == nullptr)
        return QImage(size, QImage::Format_ARGB32_Premultiplied);
    adviseHugePages(base, bytes);
    return QImage(static_cast<uchar*>(base), size.width(), size.height(), rowBytes,
                  QImage::Format_ARGB32_Premultiplied, [](void* memory) { std::free(memory); }, base);
}

// Page images handed from one render to the next while renders are under way. A fresh
// image of a printed page's size costs a page fault for every 4 KiB of it, and on many
// cores at once those faults take longer than painting the page; an image painted and
// encoded comes back here instead. Kept at most one per worker and one more, and let go as
// soon as no render is under way, so an export holds no more than it would anyway.
class RasterRecycler {
public:
    static RasterRecycler& instance() {
        static RasterRecycler recycler;
        return recycler;
    }

    // A white-to-be page image of the size: a recycled one, or a new one.
    QImage take(QSize size) {
        {
            const std::lock_guard lock(mutex_);
            for (qsizetype i = 0; i < free_.size(); ++i)
                if (free_[i].size() == size)
                    return free_.takeAt(i);
        }
        return newPageImage(size);
    }

    void give(QImage image) {
        if (!image.isDetached())
            return;
        const std::lock_guard lock(mutex_);
        if (active_ > 0 && image.format() == QImage::Format_ARGB32_Premultiplied && !image.isNull() &&
            free_.size() <= pageRasterPool().maxThreadCount())
            free_.append(std::move(image));
    }

    void renderStarted() {
        const std::lock_guard lock(mutex_);
        ++active_;
    }

    void renderEnded() {
        QList<QImage> dropped;
        const std::lock_guard lock(mutex_);
        if (--active_ == 0)
            dropped.swap(free_);
    }

private:
    std::mutex mutex_;
    int active_ = 0;
    QList<QImage> free_;
};

// Where a background image of the given size lies in the page: scaled to fit inside the
// page with its aspect ratio kept, centred.
QRectF fittedInPage(QSize image, double width, double height) {
    const double scale = std::min(width / image.width(), height / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    return QRectF(QPointF((width - size.width()) / 2, (height - size.height()) / 2), size);
}

// Parts queue behind the pool's other work (decoding, an exporter's writer), which is
// short and which a part would keep waiting for a whole part's painting.
constexpr int kPartPriority = -1;

// The parts a page image is painted and encoded in, each in a worker of its own. On one
// or two workers a page is one part; on more, two halves, so that the last pages of an
// export spread over the workers instead of leaving most of them idle (and a page shown
// alone is ready in about half the time). A part costs a pass over every object of the
// page and strokes across the cut are drawn in both halves: more parts cost more than the
// idle workers they would save (measured on 20 written A4 pages at 300 dpi on 8 cores).
int partCount(int height) {
    const int workers = std::max(1, pageRasterPool().maxThreadCount());
    return workers >= 3 && height >= 512 ? 2 : 1;
}

// The rows of the band a part is painted in at a time: about 4 MiB of pixels, so that the
// memory of an export stays small beside its output. On many workers a large page's bands
// are smaller still, so that those of all workers together hold about one page image
// whatever the number of cores, but never under 2 MiB; a part that fits in 4 MiB is one
// band, as ever. Each band costs a pass over the page's objects (those outside it are
// left out early) and strokes across band edges are drawn once per band they reach; at
// 4 MiB that is a few per cent of the painting of a written page at 300 dpi; at 2 MiB
// (an A4 page at 300 dpi on 15 workers) a written page takes about a tenth more
// instructions, for a quarter less memory held by the export.
int paintBandRows(QSize image, int partRows) {
    constexpr qint64 kBandBytes = qint64(4) << 20;
    const qint64 rowBytes = qint64(std::max(1, image.width())) * 4;
    qint64 band = kBandBytes;
    if (rowBytes * qint64(partRows) > kBandBytes) {
        const qint64 shared =
            rowBytes * std::max(1, image.height()) / std::max(1, pageRasterPool().maxThreadCount());
        band = std::clamp(shared, kBandBytes / 2, kBandBytes);
    }
    return int(std::clamp<qint64>(band / rowBytes, 64, 4096));
}

// The painting of one page image and its encoding, done in a worker: everything it reads
// is its own.
struct PageRaster {
    NotePagePtr page;
    ImageHandle background;
    QList<std::pair<NoteTextPtr, ImageHandle>> photos;
    QSize output;
    double scale = 1;
    QRectF region;
    std::optional<QRectF> contentRegion;

    // Paints the rows of the page image from `top` on into `band`, as wide as the image.
    void paint(QImage& band, int top) {
        const NotePage& sheet = *page;
        // The last row and column may lie partly outside the region: white all over first.
        band.fill(Qt::white);
        {
            QPainter canvas(&band);
            canvas.setRenderHint(QPainter::Antialiasing);
            canvas.setRenderHint(QPainter::SmoothPixmapTransform);
            canvas.translate(0, -top);
            canvas.scale(scale, scale);
            canvas.translate(-region.left(), -region.top());
            canvas.setClipRect(region);
            // What lies outside the band is left out early (strokes, pieces of long ones);
            // two rows more on either side, so rounding loses nothing at its edges.
            canvas.setClipRect(QRectF(region.left(), region.top() + (top - 2) / scale, region.width(),
                                      (band.height() + 4) / scale),
                               Qt::IntersectClip);
            if (contentRegion) {
                paintNotePaper(canvas, sheet);
                canvas.setClipRect(*contentRegion, Qt::IntersectClip);
            }
            if (!background.isNull())
                canvas.drawImage(fittedInPage(background.image().size(), sheet.width, sheet.height),
                                 background.image());
            PhotoMap pictures;
            pictures.reserve(photos.size());
            for (const auto& [object, photo] : photos)
                pictures.append({object, photo.image()});
            InkPainter painter(page, InkPainterOptions{.cacheStrokes = false,
                                                       .clipToPage = true,
                                                       .drawPaper = !contentRegion,
                                                       .photos = std::move(pictures)});
            painter.paint(canvas, QSizeF(sheet.width, sheet.height));
        }
    }

    // Gives up the page copy and the pictures (also on failure, before the render ends).
    void release() {
        page.reset();
        background.dispose();
        for (auto& [object, photo] : photos)
            photo.dispose();
        photos.clear();
    }

    // Paints the `rows` rows from `top` on of a part of at most `partRows` rows into the
    // image's memory (as wide as the image, `rowBytes` a row), band by band as paintPart
    // paints them, so that the pixels come out as the PNG holds them: opaque, their alpha
    // dropped as the encoder drops it.
    void paintRows(uchar* pixels, qsizetype rowBytes, int top, int rows, int partRows) {
        try {
            const int bandRows = std::min(partRows, paintBandRows(output, partRows));
            for (int done = 0; done < rows; done += bandRows) {
                const int height = std::min(bandRows, rows - done);
                QImage rowsOfImage(pixels + qsizetype(top + done) * rowBytes, output.width(), height, rowBytes,
                                   QImage::Format_ARGB32_Premultiplied);
                paint(rowsOfImage, top + done);
                for (int y = 0; y < height; ++y) {
                    auto* line = reinterpret_cast<quint32*>(rowsOfImage.scanLine(y));
                    for (int x = 0; x < output.width(); ++x)
                        line[x] |= 0xff000000u;
                }
            }
            release();
        } catch (...) {
            release();
            throw;
        }
    }

    // Paints and encodes the `rows` rows from `top` on (`last` when they end the image) of
    // a part of at most `partRows` rows, band by band through one band raster, so that a
    // worker holds a few megabytes of pixels instead of its part of the page.
    PageImagePart paintPart(int top, int rows, int partRows, bool last) {
        try {
            PageImagePartEncoder encoder(output.width(), rows, last);
            const int bandRows = std::min(partRows, paintBandRows(output, partRows));
            // Every band of every part has one size, so that bands pass from one to the
            // next; a shorter last band paints into the top of its raster.
            QImage band = RasterRecycler::instance().take(QSize(output.width(), bandRows));
            if (band.isNull())
                throw StateError(QStringLiteral("The page image would be too large"));
            for (int done = 0; done < rows; done += bandRows) {
                const int height = std::min(bandRows, rows - done);
                // Painted through a view of the raster's top rows, on its own memory: the
                // raster goes back to the recycler as it is, without a copy.
                QImage rowsOfBand(band.bits(), band.width(), height, band.bytesPerLine(), band.format());
                paint(rowsOfBand, top + done);
                encoder.addRows(rowsOfBand);
            }
            release();
            RasterRecycler::instance().give(std::move(band));
            return encoder.finish();
        } catch (...) {
            release();
            throw;
        }
    }
};

// The parts of one page image as they come in from the workers; the last to come joins
// them into the PNG (when they were encoded; else they were painted into the image itself)
// and ends the render's wait.
struct PartAssembly {
    PartAssembly(QSize size, int count, bool encoded)
        : size(size), parts(size_t(count)), remaining(count), encoded(encoded),
          promise(engine::startedPromise<QByteArray>()) {}

    void done(int index, std::optional<PageImagePart> part, std::exception_ptr error) {
        {
            const std::lock_guard lock(mutex);
            if (error && !failure)
                failure = error;
            parts[size_t(index)] = std::move(part);
        }
        if (remaining.fetch_sub(1) != 1)
            return;
        if (!failure && !encoded) {
            promise->addResult(QByteArray());
        } else if (!failure) {
            try {
                std::vector<PageImagePart> joined;
                joined.reserve(parts.size());
                for (std::optional<PageImagePart>& each : parts)
                    joined.push_back(std::move(*each));
                parts.clear();
                promise->addResult(assemblePageImage(size, joined));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure)
            promise->setException(failure);
        promise->finish();
    }

    QSize size;
    std::vector<std::optional<PageImagePart>> parts;
    std::atomic<int> remaining;
    bool encoded = true;
    std::mutex mutex;
    std::exception_ptr failure;
    std::shared_ptr<QPromise<QByteArray>> promise;
};

// One render, from the first interruption test to the PNG bytes (or the image). It runs
// on the UI thread; each wait for the engine (decoding, the PDF page, encoding) continues it
// from the event loop. Everything it holds is released when it ends, whichever way.
class RenderJob : public StepChain<RenderJob> {
    friend class StepChain<RenderJob>;

public:
    RenderJob(std::shared_ptr<const NotePage> page, RenderNotePageOptions options, bool image = false)
        : page_(std::move(page)), options_(std::move(options)), promise_(engine::startedPromise<QByteArray>()),
          imagePromise_(image ? engine::startedPromise<QImage>() : nullptr) {
        RasterRecycler::instance().renderStarted();
    }

    ~RenderJob() {
        releaseAll();
        RasterRecycler::instance().renderEnded();
    }

    QFuture<QByteArray> start() {
        guarded([this] { begin(); });
        return promise_->future();
    }

    // The render of a job made for an image.
    QFuture<QImage> startImage() {
        const QFuture<QImage> future = imagePromise_->future();
        guarded([this] { begin(); });
        return future;
    }

private:
    std::shared_ptr<const NotePage> page_;
    RenderNotePageOptions options_;
    std::shared_ptr<QPromise<QByteArray>> promise_;
    // For a render to an image: its promise, and the image the workers paint into.
    std::shared_ptr<QPromise<QImage>> imagePromise_;
    QImage image_;
    int tests_ = 0;
    QRectF region_;
    double scale_ = 1;
    QSize output_;
    PagePhotoDecoderPtr decoder_;
    PdfBitmapPtr bitmap_;
    ImageHandle background_;
    QList<std::pair<NoteTextPtr, ImageHandle>> photos_;
    qsizetype nextObject_ = 0;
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
    }

    void fail(std::exception_ptr error) {
        releaseAll();
        if (ended_)
            return;
        ended_ = true;
        image_ = QImage();
        promise_->setException(error);
        promise_->finish();
        if (imagePromise_) {
            imagePromise_->setException(error);
            imagePromise_->finish();
        }
    }

    void succeed(QByteArray png) {
        releaseAll();
        ended_ = true;
        engine::finishWith(promise_, std::move(png));
        if (imagePromise_) {
            // Opaque pixels, as the PNG's reader gives them.
            image_.reinterpretAsFormat(QImage::Format_RGB32);
            engine::finishWith(imagePromise_, std::move(image_));
        }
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

    // Painting and encoding run in workers of the page pool, a part of the page each, on
    // copies of the page that nothing else changes meanwhile (the strokes of the page
    // itself stay the UI thread's); each part takes handles of its own on the decoded
    // pictures and gives them up there.
    void paint() {
        giveWayToInk();
        const int height = output_.height();
        const int count = partCount(height);
        const int rows = (height + count - 1) / count;
        auto assembly = std::make_shared<PartAssembly>(output_, count, !imagePromise_);
        // A render to an image: the workers paint straight into its rows.
        uchar* pixels = nullptr;
        qsizetype rowBytes = 0;
        if (imagePromise_) {
            image_ = newPageImage(output_);
            if (image_.isNull())
                throw StateError(QStringLiteral("The page image would be too large"));
            pixels = image_.bits();
            rowBytes = image_.bytesPerLine();
        }
        const NotePage& page = *page_;
        for (int index = 0; index < count; ++index) {
            const bool last = index == count - 1;
            PageRaster raster;
            raster.page = page_->copy();
            for (auto& [object, photo] : photos_) {
                const qsizetype at = page.texts.indexOf(object);
                if (at >= 0 && at < raster.page->texts.size())
                    raster.photos.append({raster.page->texts[at], last ? std::move(photo) : photo.clone()});
            }
            raster.background = last ? std::move(background_) : background_.clone();
            raster.output = output_;
            raster.scale = scale_;
            raster.region = region_;
            raster.contentRegion = options_.contentRegion;
            const int top = index * rows;
            pageRasterPool().start([raster = std::move(raster), assembly, index, top, rows, height, last, pixels,
                                    rowBytes]() mutable {
                std::optional<PageImagePart> part;
                std::exception_ptr error;
                try {
                    if (pixels)
                        raster.paintRows(pixels, rowBytes, top, std::min(rows, height - top), rows);
                    else
                        part = raster.paintPart(top, std::min(rows, height - top), rows, last);
                } catch (...) {
                    error = std::current_exception();
                }
                assembly->done(index, std::move(part), error);
            }, kPartPriority);
        }
        for (auto& [object, photo] : photos_)
            photo.dispose();
        photos_.clear();
        then(assembly->promise->future(), [this](QByteArray png) {
            giveWayToInk();
            succeed(std::move(png));
        });
    }
};

}  // namespace

QFuture<QByteArray> renderNotePage(std::shared_ptr<const NotePage> page, RenderNotePageOptions options) {
    if (!page)
        return engine::failedFuture<QByteArray>(StateError(QStringLiteral("There is no page to render")));
    auto job = std::make_shared<RenderJob>(std::move(page), std::move(options));
    return job->start();
}

QFuture<QImage> renderNotePageImage(std::shared_ptr<const NotePage> page, RenderNotePageOptions options) {
    if (!page)
        return engine::failedFuture<QImage>(StateError(QStringLiteral("There is no page to render")));
    auto job = std::make_shared<RenderJob>(std::move(page), std::move(options), true);
    return job->startImage();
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

QThreadPool& pageRasterPool() { return *QThreadPool::globalInstance(); }

void setRenderInterruptionProbe(RenderInterruptionProbe probe) { interruptionProbe() = std::move(probe); }

}  // namespace notes
