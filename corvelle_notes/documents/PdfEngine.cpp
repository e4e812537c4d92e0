#include "documents/PdfEngine.h"

#include "engine/Futures.h"

namespace notes {

PdfDocument::PdfDocument() = default;
PdfDocument::~PdfDocument() = default;
void PdfDocument::dispose() {}
bool PdfDocument::isDisposed() const { return true; }
qint64 PdfDocument::liveDocuments() { return 0; }

PdfBitmap::~PdfBitmap() = default;
PdfBitmap::PdfBitmap(PdfBitmap&&) noexcept = default;
PdfBitmap& PdfBitmap::operator=(PdfBitmap&&) noexcept = default;
QSize PdfBitmap::size() const { return {}; }
void PdfBitmap::release() {}
qint64 PdfBitmap::liveBitmaps() { return 0; }

PdfOpenError::PdfOpenError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
PdfPageRangeError::PdfPageRangeError(qint64 index, int count)
    : utf8_(QByteArray("PDF page index ") + QByteArray::number(index) + " is out of range 0.." +
            QByteArray::number(count - 1)) {}

QFuture<void> pdfEngineReady() { return engine::readyFuture(); }
QFuture<PdfDocumentPtr> openPdfDocument(QByteArray) { return engine::failedFuture<PdfDocumentPtr>(PdfOpenError("")); }
QFuture<std::optional<PdfBitmap>> renderPdfPage(const PdfDocumentPtr&, qint64, QSize) {
    return engine::readyFuture(std::optional<PdfBitmap>());
}
QFuture<ImageHandle> pdfBitmapImage(const PdfBitmap&) { return engine::readyFuture(ImageHandle()); }

}  // namespace notes
