#pragma once

#include "documents/EngineError.h"

#include <QByteArray>
#include <QFuture>
#include <QList>

namespace notes {

// A failure of joining PDF documents: a document the joiner cannot read, one whose pages
// it counts differently from the reader that opened it, or a write that fails.
using PdfJoinError = EngineError<struct PdfJoinErrorTag>;

// One document to join: its bytes and the number of pages the PDF reader found in it.
struct PdfJoinPart {
    QByteArray bytes;
    int pageCount = 0;
};

// One new PDF document holding the pages of the parts, in order. Callers join only
// documents that the PDF reader (PdfEngine) opened, and pass the page count it found; a
// part whose pages the joiner counts differently is refused rather than joined partly.
// The joined file is written without encryption and without any warning output. Fails
// with PdfJoinError. Blocks: meant for a worker (see joinPdfDocumentsInWorker).
QByteArray joinPdfDocuments(const QList<PdfJoinPart>& parts);

// Whether the bytes are a readable PDF document without any page. The PDF reader refuses
// to open such a document without saying why; this tells that case apart.
bool pdfHasNoPages(const QByteArray& bytes);

// The same in a background worker, on copies of the parts.
QFuture<QByteArray> joinPdfDocumentsInWorker(QList<PdfJoinPart> parts);

}  // namespace notes
