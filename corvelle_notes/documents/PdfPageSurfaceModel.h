#pragma once

#include "documents/ImageHandle.h"
#include "documents/PdfEngine.h"
#include "documents/PageZoomSource.h"
#include "documents/PdfPageImage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSizeF>

#include <memory>
#include <optional>

namespace notes {

class AppTimer;
class InkActivity;
class PdfPreviewChanges;
class PdfRasterCache;

// What a page surface shows: one page of an open PDF document.
struct PdfPageSurfaceInputs {
    PdfDocumentPtr document;
    int pageNumber = 1;                 // 1-based
    QPointer<PageZoomSource> zoom;      // none: zoom 1
    std::optional<int> dpi;             // none: the PDF quality preference
    double scale = 1;                   // multiplied into the zoom
};

// What a page surface works with; the defaults are the process-wide ones.
struct PdfPageSurfaceServices {
    PdfRasterCache* cache = nullptr;       // PdfRasterCache::shared()
    PdfRasterCache* previews = nullptr;    // PdfPageWarmup::previews()
    PdfPreviewChanges* changes = nullptr;  // PdfPageWarmup::changed()
    InkActivity* activity = nullptr;       // InkActivity::instance()
    PdfPageRenderer renderer;              // renderPdfPageImage
};

// The state behind the view that shows a PDF page under a note page, at the resolution
// the screen needs and no more. It shows whatever image is at hand (a sharp render, else
// a preview), asks the shared raster cache for a render sized for the layout, zoom,
// screen density and dpi, and swaps the render in when it arrives. Zoom is followed in
// half steps after it has rested for 180 ms, never while ink input is busy. Only the
// newest request may replace the image; an image replaced is disposed only after the
// view has drawn a frame with the new one (frameDrawn). Runs on the UI thread.
class PdfPageSurfaceModel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kZoomRestMs = 180;
    static constexpr double kMinFactor = 0.05;

    using Services = PdfPageSurfaceServices;

    explicit PdfPageSurfaceModel(PdfPageSurfaceInputs inputs, Services services = {}, QObject* parent = nullptr);
    ~PdfPageSurfaceModel() override;

    // The view's build: `area` is the largest logical size the layout allows; with the
    // device pixel ratio it gives the pixels to fill. `preferenceDpi` is the PDF quality
    // preference, used when the inputs carry no dpi. Asks for a render when the pixel
    // size changed.
    void build(QSizeF area, qreal devicePixelRatio, int preferenceDpi);
    // New inputs from the view's parent.
    void update(PdfPageSurfaceInputs inputs);
    // The view drew a frame: images replaced before it are disposed now.
    void frameDrawn();
    // The view is gone: nothing more is shown, asked for or kept.
    void dispose();

    // The image to show stretched over the surface (null: nothing).
    const ImageHandle& image() const { return image_; }
    std::optional<QSize> lastRequestedSize() const { return lastRequested_; }
    qint64 generation() const { return generation_; }
    double zoomInUse() const { return zoomInUse_; }
    bool isZoomTimerPending() const { return zoomTimer_ != nullptr; }
    qsizetype retiredImages() const { return retired_.size(); }
    const PdfPageSurfaceInputs& inputs() const { return inputs_; }

    // The pixel size requested for a page of `page` points in `pixelArea` pixels at
    // zoom x scale and `dpi`; none when the page or the area has no usable size.
    static std::optional<QSize> requestSize(PdfPageInfo page, QSizeF pixelArea, double zoom, double scale, int dpi);
    // The zoom raised to the next half step (kept when it is one).
    static double zoomStep(double zoom);

Q_SIGNALS:
    // The view should build again (a new image, or a new zoom step to ask for).
    void rebuildNeeded();

private:
    void listenTo(PageZoomSource* zoom);
    void schedule();
    void zoomRested();
    void previewReady();
    void request(QSizeF pixelArea, int dpi);
    void show(ImageHandle image);
    void takeCachedImage();
    double currentZoom() const;

    PdfPageSurfaceInputs inputs_;
    Services services_;
    bool shown_ = true;
    ImageHandle image_;
    QList<ImageHandle> retired_;
    std::optional<QSize> lastRequested_;
    qint64 generation_ = 0;
    std::unique_ptr<AppTimer> zoomTimer_;
    double zoomInUse_ = 1;
    QMetaObject::Connection zoomConnection_;
};

}  // namespace notes
