#pragma once

// A stand-in for the PDF engine's page renders that finish only when the test says so,
// and small real documents to render from.

#include "documents/ImageHandle.h"
#include "documents/PdfEngine.h"
#include "documents/PdfPageImage.h"

#include "engine/Futures.h"

#include "PdfCraft.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QList>
#include <QPromise>
#include <QSize>

#include <memory>
#include <stdexcept>

namespace doctest {

// A document of `count` pages of `points` each (A4 unless told).
inline notes::PdfDocumentPtr openCraftedDocument(int count = 1, QSizeF points = QSizeF(595, 842)) {
    QList<CraftedPdfPage> pages;
    for (int i = 0; i < count; ++i)
        pages.append(CraftedPdfPage{points});
    return testing_support::waitFor(notes::openPdfDocument(craftPdf(pages)));
}

inline notes::PdfDocumentPtr openCraftedDocument(const QList<QSizeF>& sizes) {
    QList<CraftedPdfPage> pages;
    for (const QSizeF& size : sizes)
        pages.append(CraftedPdfPage{size});
    return testing_support::waitFor(notes::openPdfDocument(craftPdf(pages)));
}

// An image of the size, filled with a colour that tells renders apart.
inline notes::ImageHandle solidImage(QSize size, QRgb colour = 0xff336699) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return notes::ImageHandle(std::move(image));
}

class FakePdfRenders {
public:
    struct Render {
        quint64 document;
        int page;
        QSize size;
        std::shared_ptr<QPromise<notes::ImageHandle>> promise;
    };

    // The renderer to hand to the caches and surfaces.
    notes::PdfPageRenderer renderer() {
        return [this](const notes::PdfDocumentPtr& document, int page, QSize size) {
            auto promise = engine::startedPromise<notes::ImageHandle>();
            renders.append(Render{document->serial(), page, size, promise});
            return promise->future();
        };
    }
    // A cache render function for a page at a size.
    std::function<QFuture<notes::ImageHandle>()> render(const notes::PdfDocumentPtr& document, int page, QSize size) {
        return [this, document, page, size] { return renderer()(document, page, size); };
    }

    // Finishes render i with an image of its size (or of `size`), then lets the
    // continuations run.
    void finish(qsizetype i, QRgb colour = 0xff336699, QSize size = QSize()) {
        engine::finishWith(renders[i].promise, solidImage(size.isValid() ? size : renders[i].size, colour));
        testing_support::drainPostedEvents();
    }
    void finishNone(qsizetype i) {
        engine::finishWith(renders[i].promise, notes::ImageHandle());
        testing_support::drainPostedEvents();
    }
    void fail(qsizetype i) {
        renders[i].promise->setException(std::make_exception_ptr(std::runtime_error("render failed")));
        renders[i].promise->finish();
        testing_support::drainPostedEvents();
    }
    qsizetype count() const { return renders.size(); }
    QList<int> pages() const {
        QList<int> out;
        for (const Render& r : renders)
            out.append(r.page);
        return out;
    }

    QList<Render> renders;
};

}  // namespace doctest
