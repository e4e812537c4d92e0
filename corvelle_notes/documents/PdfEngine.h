#pragma once

#include "documents/EngineError.h"
#include "documents/ImageHandle.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace notes {

// The PDF facility of the application, over QtPdf: exactly the operations that the
// documents, the rasteriser and the page surfaces need.
//
//   initialise              pdfEngineReady()
//   open from bytes         openPdfDocument(bytes)
//   page list, page size    PdfDocument::pages(), PdfPageInfo::width/height (points)
//   render a page           renderPdfPage(document, index, size)
//   image of a pixel buffer pdfBitmapImage(bitmap)
//   release a pixel buffer  PdfBitmap::release()
//   dispose a document      PdfDocument::dispose()
//
// Everything is called on the UI thread; opens and renders run in a worker on the
// engine's side.

// The size of one page in PDF points (1/72 inch).
struct PdfPageInfo {
    double width = 0;
    double height = 0;
};

// An open document. Documents compare by identity; `serial` names one for the lifetime of
// the process (a number that is never given to another document, unlike its address).
class PdfDocument {
public:
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    quint64 serial() const { return serial_; }
    // The pages; page n (1-based) is entry n - 1. Empty once disposed.
    const QList<PdfPageInfo>& pages() const { return pages_; }
    int pageCount() const { return int(pages_.size()); }

    // Closes the document; no operation may use it afterwards (renders still running
    // finish on their own reference and throw their pixels away with it).
    void dispose();
    bool isDisposed() const;

    // Documents open in the process, for tests that check releases.
    static qint64 liveDocuments();
    // Documents opened so far in the process, for tests that count opens.
    static qint64 openedDocuments();

    struct Engine;

private:
    friend struct Engine;
    PdfDocument();

    quint64 serial_ = 0;
    QList<PdfPageInfo> pages_;
    std::shared_ptr<Engine> engine_;
};

using PdfDocumentPtr = std::shared_ptr<PdfDocument>;

class PdfBitmap;
using PdfBitmapPtr = std::shared_ptr<PdfBitmap>;

// A rendered page: pixels that belong to the engine until they are turned into an image
// and released. Releasing is required whether making the image worked or not; a bitmap
// destroyed unreleased is released then.
class PdfBitmap {
public:
    PdfBitmap() = default;
    ~PdfBitmap();
    PdfBitmap(const PdfBitmap&) = delete;
    PdfBitmap& operator=(const PdfBitmap&) = delete;

    // True once released.
    bool isNull() const { return !pixels_; }
    QSize size() const;
    void release();

    // Bitmaps not yet released, in the whole process.
    static qint64 liveBitmaps();

private:
    friend struct PdfBitmapAccess;
    std::shared_ptr<QImage> pixels_;
};

// A document that cannot be opened (damaged, encrypted, not a PDF).
using PdfOpenError = EngineError<struct PdfOpenErrorTag>;
// A page number outside the document.
using PdfPageRangeError = EngineError<struct PdfPageRangeErrorTag>;
PdfPageRangeError pdfPageRangeError(qint64 index, int count);

// Completes once the engine is ready; awaited before every fresh open.
QFuture<void> pdfEngineReady();

// Opens a document from the bytes (no password) in a worker, and completes on the UI
// thread. Fails with PdfOpenError, also for a page tree nested deeper than the engine
// handles (checked first, without the engine).
QFuture<PdfDocumentPtr> openPdfDocument(QByteArray bytes);

// A fresh open: waits for the engine, then opens the bytes. Fails as either step fails.
QFuture<PdfDocumentPtr> openPdfDocumentWhenReady(QByteArray bytes);

// Renders the whole page of 0-based `index` scaled to `size` pixels (no crop), on opaque
// white with annotations and form fields drawn. Gives null when the engine cannot
// render it (a size that is not positive, a page that fails); fails with
// PdfPageRangeError for an index outside the document and with a StateError for a
// disposed document.
QFuture<PdfBitmapPtr> renderPdfPage(const PdfDocumentPtr& document, qint64 index, QSize size);

// A displayable image of the same size as the bitmap. The bitmap stays the caller's to
// release.
QFuture<ImageHandle> pdfBitmapImage(const PdfBitmapPtr& bitmap);

}  // namespace notes
