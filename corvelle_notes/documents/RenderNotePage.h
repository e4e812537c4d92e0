#pragma once

#include "documents/PdfEngine.h"
#include "model/NotePage.h"

#include <QByteArray>
#include <QException>
#include <QFuture>
#include <QImage>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace notes {

// The named values of a page render, with their defaults (designated members in this
// order).
struct RenderNotePageOptions {
    // When given: the paper pattern is painted outside it, background, objects and
    // strokes are clipped to it, and `region` is not cut to the page.
    std::optional<QRectF> contentRegion{};
    // The notebook's background PDF, opened by the caller; needed by PDF-backed pages.
    PdfDocumentPtr document{};
    // Bound of each side of a decoded photo or background image and of a background PDF
    // page (at least 600).
    int imageMaxDimension = 2400;
    // Give up with PreviewNotNeeded as soon as ink input is busy.
    bool interruptible = false;
    // Bound of the output's longer side in pixels; it only ever shrinks the scale.
    std::optional<int> maxDimension{};
    // Output pixels per logical pixel.
    double pixelRatio = 1.0;
    // The part of the page to render, page coordinates; none: the whole page.
    std::optional<QRectF> region{};
};

// The end of a preview render that nobody wants any more or that met ink input. Callers
// take it as a reason to ask again later and show nothing.
class PreviewNotNeeded : public QException {
public:
    const char* what() const noexcept override { return "The preview is not needed"; }
    void raise() const override { throw *this; }
    PreviewNotNeeded* clone() const override { return new PreviewNotNeeded(*this); }
};

// Paints the page (white ground, paper pattern, background image or PDF page, page
// objects with their photos, strokes) and completes with the PNG bytes. Runs on the UI
// thread between waits for decoding; the painting and the encoding run together in
// workers of pageRasterPool (a large page in two halves, side by side, when the pool has
// workers to spare), on copies of the page taken when painting starts, so renders started
// one after another paint in parallel. Nothing is cached and the page is never
// changed, but it is read across the waits for decoding, so a render that may wait
// behind others is given a previewPageSnapshot. Fails with a StateError "範囲が空です" for an
// empty region, "PDF読み込み中です" for a PDF-backed page without `document`, "PDFの描画に失敗"
// when the PDF page cannot be rendered; PdfPageRangeError for a page beyond the
// document; PagePhotoDecodeError for an undecodable picture; PreviewNotNeeded when
// interrupted. Every failure releases what the render held.
QFuture<QByteArray> renderNotePage(std::shared_ptr<const NotePage> page, RenderNotePageOptions options = {});

// The same render completing with the image itself instead of its PNG: the pixels the PNG
// would hold, opaque (Format_RGB32), painted by the workers straight into the image, with
// nothing encoded or decoded. Fails as renderNotePage does.
QFuture<QImage> renderNotePageImage(std::shared_ptr<const NotePage> page, RenderNotePageOptions options = {});

// The workers that paint and encode page images, as many as the machine has cores: the
// application's global pool. Qt spreads large fills and image conversions over that pool
// unless they already run in one of its threads, so a render there keeps its work to
// itself instead of queueing pieces of it behind the other pages. Their number may be
// changed (benchmarks measure the work on fewer cores).
QThreadPool& pageRasterPool();

// The page itself when it is not a whiteboard page; else a bounded copy: the visible
// content's bounds grown by 40 on every side (800 x 600 when empty), shrunk so that the
// longer side is at most 2000, with everything moved and scaled into it. The given page
// is never changed.
std::shared_ptr<const NotePage> boardSnapshot(std::shared_ptr<const NotePage> page);

// A frozen copy for a render that waits: its own lists and page objects, the same
// strokes and image bytes. Adding or removing strokes and editing objects on the given
// page do not reach it; the strokes themselves are shared, so the copy is read on the UI
// thread only.
NotePagePtr previewPageSnapshot(const NotePage& page);

// The pixel size a background PDF page is rendered at for a page `pageWidth` wide drawn at
// `scale`: 1200 wide when `pixelRatio` is exactly 1, else the page's output width clamped
// into [600, imageMaxDimension]; as high as the PDF page's shape gives; then both sides
// brought within imageMaxDimension, the shape kept, and cut to whole pixels (at least 1).
// None for a PDF page of zero, negative or non-finite size.
std::optional<QSize> backgroundPdfBitmapSize(const PdfPageInfo& pdfPage, double pageWidth, double scale,
                                             double pixelRatio, int imageMaxDimension);

// Watches the interruption tests of renders: called before each test reads whether ink is
// busy, with the number of tests the render made so far (1 for its first). Tests use it
// to start writing at a chosen step; none by default.
using RenderInterruptionProbe = std::function<void(int test)>;
void setRenderInterruptionProbe(RenderInterruptionProbe probe);

}  // namespace notes
