// The PDF family of the editor state: opening the notebook's background PDF, keeping it
// for a while after the editor closes, and warming up its pages around the current one.

#include "editor/EditorScreenState.h"

#include "documents/PdfDocumentReuse.h"
#include "editor/EditorDocument.h"
#include "engine/Async.h"

#include <QTimer>

namespace notes {

namespace {
int& progressDelayMs() {
    static int ms = EditorScreenState::kPdfProgressDelayMs;
    return ms;
}

std::function<QFuture<PdfDocumentPtr>(QByteArray)>& opener() {
    static std::function<QFuture<PdfDocumentPtr>(QByteArray)> value;
    return value;
}

// The document of a finished opening; none when it failed or was cancelled.
PdfDocumentPtr openedDocument(const QFuture<PdfDocumentPtr>& done) {
    if (done.isCanceled() || done.resultCount() == 0)
        return nullptr;
    try {
        return done.result();
    } catch (...) {
        return nullptr;
    }
}
}  // namespace

void EditorScreenState::setPdfProgressDelayForTesting(int ms) {
    progressDelayMs() = ms > 0 ? ms : kPdfProgressDelayMs;
}

void EditorScreenState::setPdfOpenerForTesting(std::function<QFuture<PdfDocumentPtr>(QByteArray)> value) {
    opener() = std::move(value);
}

void EditorScreenState::releasePdf(PdfDocumentPtr document) {
    // Kept for a while when it was opened through the reuse slot; disposed otherwise.
    if (document)
        PdfDocumentReuse::instance().release(document);
}

void EditorScreenState::prioritizePdfPage(int pageNumber) {
    document_.prioritizePdfPage(pageNumber);
}

QFuture<void> EditorScreenState::loadPdf() {
    if (!screen_.notebook->pdf)
        return QtFuture::makeReadyFuture();

    // The progress shows only when opening takes longer than the delay.
    if (!pdfProgressTimer_) {
        pdfProgressTimer_ = new QTimer(this);
        pdfProgressTimer_->setSingleShot(true);
        connect(pdfProgressTimer_, &QTimer::timeout, this, [this] {
            if (mounted_)
                setState([this] { document_.setPdfLoading(true); });
        });
    }
    pdfProgressTimer_->start(progressDelayMs());

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QByteArray bytes = *screen_.notebook->pdf;
    QFuture<PdfDocumentPtr> opening;
    try {
        opening = opener() ? opener()(bytes) : PdfDocumentReuse::instance().open(bytes);
    } catch (...) {
        QPromise<PdfDocumentPtr> failed;
        failed.start();
        failed.finish();
        opening = failed.future();
    }
    QPointer<EditorScreenState> guard(this);
    engine::whenDone(opening, [guard, promise](QFuture<PdfDocumentPtr> done) {
        PdfDocumentPtr document = openedDocument(done);
        if (!guard || !guard->mounted_) {
            // The editor closed meanwhile: the document goes back at once.
            releasePdf(std::move(document));
            promise->finish();
            return;
        }
        if (document) {
            guard->document_.pdfOpened(std::move(document));
        } else {
            guard->notice(kPdfOpenFailed);
        }
        guard->pdfProgressTimer_->stop();
        if (guard->document_.pdfLoading())
            guard->setState([&] { guard->document_.setPdfLoading(false); });
        promise->finish();
    });
    return promise->future();
}

}  // namespace notes
