/*
 * Renders one PDF page in two chained steps, engine pixels and then an image made from them, which
 * end a single shared promise with the image, a null image or an error, and looks up page sizes
 * that are fit to render.
 */
#include "documents/PdfPageImage.h"

#include "engine/Futures.h"

#include <cmath>

namespace notes {

QFuture<ImageHandle> renderPdfPageImage(const PdfDocumentPtr& document, int pageNumber, QSize size) {
    auto promise = engine::startedPromise<ImageHandle>();
    // The engine counts pages from 0; widening before the subtraction keeps it from overflowing.
    engine::whenDone(renderPdfPage(document, qint64(pageNumber) - 1, size), [promise](QFuture<PdfBitmapPtr> rendered) {
        PdfBitmapPtr bitmap;
        try {
            bitmap = engine::takeResult(rendered);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        if (!bitmap || bitmap->isNull()) {
            engine::finishWith(promise, ImageHandle());
            return;
        }
        engine::whenDone(pdfBitmapImage(bitmap), [promise, bitmap](QFuture<ImageHandle> made) {
            // The capture held the pixels until the image was made. Releasing them before
            // takeResult, which may throw, covers the failed case too.
            bitmap->release();
            try {
                engine::finishWith(promise, engine::takeResult(made));
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
            }
        });
    });
    return promise->future();
}

std::optional<PdfPageInfo> usablePdfPage(const PdfDocument& document, int pageNumber) {
    if (pageNumber < 1 || pageNumber > document.pageCount())
        return std::nullopt;
    const PdfPageInfo page = document.pages()[pageNumber - 1];
    // Comparisons with NaN are false, so the tests against 0 alone would let it through.
    if (!std::isfinite(page.width) || !std::isfinite(page.height) || page.width <= 0 || page.height <= 0)
        return std::nullopt;
    return page;
}

}  // namespace notes
