/*
 * Decides at which pixel size a PDF page is rendered for a surface and which image the surface
 * shows. A build turns the layout area into a request, the raster cache loads it, and the result
 * is shown only if the model is alive, not disposed and still on the same generation. Zoom changes
 * and changes of ink activity go through a rest timer, which settles a new zoom step and asks for
 * another build. A page change or disposal raises the generation, so loads under way come to
 * nothing. Replaced renders wait in a retired list until the view reports a drawn frame.
 */
#include "documents/PdfPageSurfaceModel.h"

#include "documents/PageZoomSource.h"
#include "documents/PdfPageWarmup.h"
#include "documents/PdfRasterCache.h"

#include "engine/Futures.h"
#include "ink/InkActivity.h"
#include "model/AppClock.h"

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// Products that land within a millionth of a whole pixel count as that pixel: the
// rounding noise of the divisions must not add a row.
int wholePixels(double value) { return int(std::ceil(value - 1e-6)); }

}  // namespace

// The factor is in pixels per point: the fit into the area times zoom and scale, then limited by
// dpi and by the longer side. A 612 x 792 page in 1224 x 1584 pixels fits at 2, so zoom 1 and
// scale 1 ask for 1224 x 1584. At zoom 3 and 300 dpi the factor 6 is cut to 300 / 72 and gives
// 2550 x 3300.
std::optional<QSize> PdfPageSurfaceModel::requestSize(PdfPageInfo page, QSizeF pixelArea, double zoom, double scale,
                                                     int dpi) {
    const double w = page.width;
    const double h = page.height;
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return std::nullopt;
    if (!std::isfinite(pixelArea.width()) || !std::isfinite(pixelArea.height()) || pixelArea.width() <= 0 ||
        pixelArea.height() <= 0)
        return std::nullopt;
    const double fit = std::min(pixelArea.width() / w, pixelArea.height() / h);
    double factor = fit * zoom * scale;
    if (!(factor >= kMinFactor))  // also a factor that is not a number
        factor = kMinFactor;
    const double longSide = dpi == 450 ? 5120 : 4096;
    const double cap = std::min(dpi / 72.0, longSide / std::max(w, h));
    // Applied after the minimum, so the cap wins on a huge page: with a long side of 100000
    // points, 4096 / 100000 is below kMinFactor.
    factor = std::min(factor, cap);
    // A dpi of 0 or less makes the cap 0 or negative and ends here without a size.
    if (!(factor > 0))
        return std::nullopt;
    return QSize(wholePixels(w * factor), wholePixels(h * factor));
}

// 1.2 doubles to 2.4, is raised to 3 and gives 1.5, while 1.5 stays 1.5. The small subtraction
// keeps rounding noise just above a half step from reaching the next one.
double PdfPageSurfaceModel::zoomStep(double zoom) { return std::ceil(zoom * 2 - 1e-9) / 2; }

PdfPageSurfaceModel::PdfPageSurfaceModel(PdfPageSurfaceInputs inputs, Services services, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), services_(std::move(services)) {
    // Only services left null are filled in, so a caller can replace a single one.
    if (!services_.cache)
        services_.cache = &PdfRasterCache::shared();
    if (!services_.previews)
        services_.previews = &PdfPageWarmup::previews();
    if (!services_.changes)
        services_.changes = &PdfPageWarmup::changed();
    if (!services_.activity)
        services_.activity = InkActivity::instance();
    if (!services_.renderer)
        services_.renderer = renderPdfPageImage;

    zoomInUse_ = currentZoom();
    connect(services_.changes, &PdfPreviewChanges::changed, this, &PdfPageSurfaceModel::previewReady);
    connect(services_.activity, &InkActivity::activeChanged, this, &PdfPageSurfaceModel::schedule);
    listenTo(inputs_.zoom);
    takeCachedImage();
}

PdfPageSurfaceModel::~PdfPageSurfaceModel() { dispose(); }

double PdfPageSurfaceModel::currentZoom() const { return inputs_.zoom ? inputs_.zoom->zoom() : 1.0; }

void PdfPageSurfaceModel::listenTo(PageZoomSource* zoom) {
    disconnect(zoomConnection_);
    if (zoom)
        zoomConnection_ = connect(zoom, &PageZoomSource::changed, this, &PdfPageSurfaceModel::schedule);
}

// A render from the raster cache wins over a preview. When neither is found the image stays null,
// which lets previewReady fill it later.
void PdfPageSurfaceModel::takeCachedImage() {
    if (!inputs_.document)
        return;
    ImageHandle found = services_.cache->lookup(*inputs_.document, inputs_.pageNumber);
    if (found.isNull())
        found = services_.previews->lookup(*inputs_.document, inputs_.pageNumber);
    image_ = std::move(found);
}

void PdfPageSurfaceModel::build(QSizeF area, qreal devicePixelRatio, int preferenceDpi) {
    if (!shown_)
        return;
    const QSizeF pixelArea = area * devicePixelRatio;
    if (std::isfinite(pixelArea.width()) && std::isfinite(pixelArea.height()) && pixelArea.width() > 0 &&
        pixelArea.height() > 0)
        request(pixelArea, inputs_.dpi.value_or(preferenceDpi));
}

void PdfPageSurfaceModel::request(QSizeF pixelArea, int dpi) {
    if (!inputs_.document)
        return;
    const std::optional<PdfPageInfo> page = usablePdfPage(*inputs_.document, inputs_.pageNumber);
    if (!page)
        return;
    const std::optional<QSize> size = requestSize(*page, pixelArea, zoomInUse_, inputs_.scale, dpi);
    // A build at an unchanged size asks for nothing, so the rebuild that show() causes does not
    // load again.
    if (!size || size == lastRequested_)
        return;
    lastRequested_ = size;
    // Outdates requests that are still loading before the new one starts.
    const qint64 generation = ++generation_;

    QPointer<PdfPageSurfaceModel> guard(this);
    PdfDocumentPtr document = inputs_.document;
    const int pageNumber = inputs_.pageNumber;
    PdfPageRenderer renderer = services_.renderer;
    // Captures values and not the model, so the render does not depend on the model being alive.
    PdfRasterCache::Render render = [renderer, document, pageNumber, size = *size] {
        return renderer(document, pageNumber, size);
    };
    PdfRasterCache::Wanted wanted = [guard, generation] {
        return guard && guard->shown_ && guard->generation_ == generation;
    };
    QFuture<ImageHandle> loading;
    try {
        loading = services_.cache->load(*document, pageNumber, size->width(), size->height(), std::move(render),
                                        std::move(wanted));
    } catch (...) {
        // A load that throws at once must not count as asked for, or later builds at the same size
        // would be skipped.
        lastRequested_.reset();
        return;
    }
    // Without the guard the continuation still runs, so that an image arriving for a
    // surface that is gone is disposed here rather than leaked.
    engine::whenDone(loading, [guard, generation](QFuture<ImageHandle> loaded) {
        ImageHandle image;
        bool failed = false;
        try {
            image = engine::takeResult(loaded);
        } catch (...) {
            failed = true;
        }
        // Tested again on arrival: meanwhile the page may have changed, another size may have been
        // asked for or the view may be gone.
        const bool current = guard && guard->shown_ && guard->generation_ == generation;
        if (!current) {
            image.dispose();
            return;
        }
        if (failed || image.isNull()) {
            guard->lastRequested_.reset();  // the next build asks again
            return;
        }
        guard->show(std::move(image));
    });
}

void PdfPageSurfaceModel::show(ImageHandle image) {
    if (!image_.isNull())
        retired_.append(std::move(image_));
    image_ = std::move(image);
    // Sent last, so that a view building within the signal already finds the new image.
    Q_EMIT rebuildNeeded();
}

void PdfPageSurfaceModel::frameDrawn() {
    for (ImageHandle& image : retired_)
        image.dispose();
    retired_.clear();
}

void PdfPageSurfaceModel::schedule() {
    // Dropping the pending timer makes the rest count from the latest change; a zoom that returns
    // to the step in use leaves no timer at all.
    zoomTimer_.reset();
    if (!shown_)
        return;
    if (zoomStep(currentZoom()) == zoomInUse_)
        return;
    if (services_.activity->busy())
        return;  // the end of writing runs this again
    QPointer<PdfPageSurfaceModel> guard(this);
    zoomTimer_ = AppClock::current().startTimer(kZoomRestMs, [guard] {
        if (guard)
            guard->zoomRested();
    });
}

void PdfPageSurfaceModel::zoomRested() {
    // Taken out of the member so that no timer counts as pending, while the timer object lives
    // until this call returns.
    std::unique_ptr<AppTimer> fired = std::move(zoomTimer_);
    if (!shown_ || services_.activity->busy())
        return;
    const double step = zoomStep(currentZoom());
    if (step != zoomInUse_) {
        zoomInUse_ = step;
        Q_EMIT rebuildNeeded();
    }
}

void PdfPageSurfaceModel::previewReady() {
    // A preview only fills an empty surface; it never replaces an image already shown.
    if (!shown_ || !image_.isNull() || !inputs_.document)
        return;
    ImageHandle preview = services_.previews->lookup(*inputs_.document, inputs_.pageNumber);
    if (preview.isNull())
        return;
    image_ = std::move(preview);
    Q_EMIT rebuildNeeded();
}

void PdfPageSurfaceModel::update(PdfPageSurfaceInputs inputs) {
    if (!shown_)
        return;
    const bool pageChanged = inputs.document != inputs_.document || inputs.pageNumber != inputs_.pageNumber;
    const bool zoomChanged = inputs.zoom != inputs_.zoom;
    inputs_ = std::move(inputs);
    // The old page's image must not stand in for the new page, and clearing the last size lets the
    // same pixel size be asked for again.
    if (pageChanged) {
        ++generation_;
        lastRequested_.reset();
        image_.dispose();
        takeCachedImage();
    }
    // The new source may already stand at another step without sending a change, so the zoom is
    // compared at once.
    if (zoomChanged) {
        listenTo(inputs_.zoom);
        schedule();
    }
}

// Can be called more than once, as when the destructor follows the view's own call: shown_ turns
// the later calls away.
void PdfPageSurfaceModel::dispose() {
    if (!shown_)
        return;
    shown_ = false;
    disconnect(services_.changes, nullptr, this, nullptr);
    disconnect(services_.activity, nullptr, this, nullptr);
    disconnect(zoomConnection_);
    zoomTimer_.reset();
    ++generation_;
    image_.dispose();
    // Releases the retired images as well, without waiting for another frame.
    frameDrawn();
}

}  // namespace notes
