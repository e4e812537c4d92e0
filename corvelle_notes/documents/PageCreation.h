#pragma once

#include "documents/EngineError.h"
#include "model/NotePage.h"

#include <QByteArray>
#include <QFuture>
#include <QList>

#include <optional>

namespace notes {

// Pages collected for adding to a notebook: new pages in order, and the one PDF document
// that the PDF-backed pages among them refer to by page number. Every change makes a new
// result; a result handed to the functions below is never changed.
struct PageCreationResult {
    QList<NotePagePtr> pages;
    std::optional<QByteArray> pdf;
};

// A picture the image codec cannot take as a page: unreadable header, too many pixels, or
// pixels that do not decode.
using PageImageError = EngineError<struct PageImageErrorTag>;

// The width of every imported page, in logical pixels.
inline constexpr double kImportedPageWidth = 800;
// Pictures above this many pixels are refused before decoding.
inline constexpr qint64 kMaxImportedPicturePixels = 24'000'000;

// The height of an imported page for a source of the given width and height (PDF points
// or pixels): height x 800 / width, within [300, 2400]; 2400 when it cannot be computed
// (a source of zero width).
double importedPageHeight(double sourceWidth, double sourceHeight);

// A new result: the result's pages followed by one plain page per page of the PDF (its
// pdfPage numbered after the result's PDF pages), and the joined PDF. Without a PDF in the
// result, the given bytes become the result's PDF exactly as they are. Fails with a
// FormatError "PDFにページがありません。" for a PDF without pages, and with the PDF
// engine's error (PdfOpenError, PdfJoinError) for bytes it cannot open or join.
QFuture<PageCreationResult> appendPdfPages(PageCreationResult result, QByteArray pdf);

// A new plain page showing the picture as its background (the bytes kept as they are).
// Fails with PageImageError.
QFuture<NotePagePtr> imageNotePage(QByteArray image);

// The result made to refer to the notebook's PDF: its PDF is appended to the notebook's,
// and copies of its pages have their pdfPage moved past the notebook's pages. Without a
// PDF on either side the result itself comes back.
QFuture<PageCreationResult> mergePageCreation(std::optional<QByteArray> notebookPdf, PageCreationResult result);

}  // namespace notes
