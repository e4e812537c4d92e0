#pragma once

#include "documents/PdfEngine.h"
#include "documents/PdfPageImage.h"

#include <QFuture>
#include <QObject>

#include <memory>

namespace notes {

class InkActivity;
class PdfRasterCache;

// The counter that the warm-ups raise after each preview they finished; listeners care
// only that it changed.
class PdfPreviewChanges : public QObject {
    Q_OBJECT
public:
    qint64 value() const { return value_; }
    void raise() {
        ++value_;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    qint64 value_ = 0;
};

// What a warm-up works with; the defaults are the process-wide ones.
struct PdfPageWarmupServices {
    PdfRasterCache* cache = nullptr;      // PdfPageWarmup::previews()
    InkActivity* activity = nullptr;      // InkActivity::instance()
    PdfPreviewChanges* changes = nullptr;  // PdfPageWarmup::changed()
    PdfPageRenderer renderer;             // renderPdfPageImage
};

// Renders small previews of every page of an open document into the preview cache,
// nearest to a focus page first: the focus, then up to 8 pages after and before it,
// alternately, then the remaining pages from a cursor that only moves forward. Pages
// within 4 of the focus get 512 pixels on the long side, the others 192. It waits 24 ms
// before the first page and 12 ms after each, and while ink input is busy it waits in
// steps of 80 ms. One page at a time; everything on the UI thread, timed by the
// application clock.
class PdfPageWarmup {
public:
    static constexpr qint64 kPreviewMaxBytes = 50'331'648;
    static constexpr int kPreviewMaxEntries = 512;
    static constexpr qint64 kStartDelayMs = 24;
    static constexpr qint64 kPageDelayMs = 12;
    static constexpr qint64 kBusyDelayMs = 80;
    static constexpr int kNearDistance = 4;
    static constexpr int kFocusReach = 8;
    static constexpr int kNearLongSide = 512;
    static constexpr int kFarLongSide = 192;

    using Services = PdfPageWarmupServices;

    // The preview cache (48 MiB, 512 entries), listening to memory pressure from the
    // first warm-up on.
    static PdfRasterCache& previews();
    static PdfPreviewChanges& changed();

    // Starts the loop at once.
    explicit PdfPageWarmup(PdfDocumentPtr document, Services services = {});
    // Disposes the warm-up; a loop still waiting ends with it.
    ~PdfPageWarmup();
    PdfPageWarmup(const PdfPageWarmup&) = delete;
    PdfPageWarmup& operator=(const PdfPageWarmup&) = delete;

    // Completes when the loop has ended.
    QFuture<void> done() const;
    // Makes the page, clamped into 1..page count, the focus; returns it.
    int prioritize(int page);
    // The page the warm-up works out from now.
    int focus() const;
    // The loop ends at its next check; a render still waiting for a slot is skipped.
    void dispose();
    bool isDisposed() const;

    // The pixel size of a preview of a page of w x h points whose long side is
    // `longSide` pixels; none for a page without a usable size.
    static std::optional<QSize> previewSize(PdfPageInfo page, int longSide);

private:
    struct Loop;
    std::shared_ptr<Loop> loop_;
};

}  // namespace notes
