/*
 * Joins whole PDF documents into one with qpdf, in memory, and tests whether a PDF has no page. A
 * single routine opens each part, checks its page count against the caller's, appends its pages
 * and writes the result once. The blocking entry point turns standard exceptions into
 * PdfJoinError, and the worker one runs that same entry point on another thread. The page test
 * stands apart and answers false when reading throws a standard exception.
 */
#include "documents/PdfJoin.h"

#include "documents/QuietQpdf.h"

#include "engine/Futures.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>
#include <set>
#include <vector>

namespace notes {

namespace {

QByteArray join(const QList<PdfJoinPart>& parts) {
    // The sources live until the joined document is written: its pages refer to them.
    std::vector<std::unique_ptr<QPDF>> sources;
    // Declared after the sources, so it is destroyed before the documents its pages came from.
    std::unique_ptr<QPDF> joined = quietQpdf();
    joined->emptyPDF();
    QPDFPageDocumentHelper joinedPages(*joined);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const PdfJoinPart& part = parts[i];
        std::unique_ptr<QPDF> source = quietQpdf();
        const std::string name = "part " + std::to_string(i + 1);
        // qpdf reads from these bytes without copying them, so the parts must stay unchanged until
        // the write below is over. The name, "part 1" for the first, appears in qpdf's messages.
        source->processMemoryFile(name.c_str(), part.bytes.constData(), size_t(part.bytes.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*source).getAllPages();
        // Tested before a page of this part is added; the throw drops the whole joined document,
        // so earlier parts never come out alone.
        if (qsizetype(pages.size()) != part.pageCount)
            throw PdfJoinError(QStringLiteral("PDF part %1 has %2 pages for the joiner but %3 for the reader")
                                   .arg(i + 1)
                                   .arg(pages.size())
                                   .arg(part.pageCount));
        for (QPDFPageObjectHelper& page : pages)
            joinedPages.addPage(page, false);
        sources.push_back(std::move(source));
    }
    QPDFWriter writer(*joined);
    writer.setOutputMemory();
    writer.setPreserveEncryption(false);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // The writer's buffer goes away with this function, so its bytes are copied out.
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

}  // namespace

QByteArray joinPdfDocuments(const QList<PdfJoinPart>& parts) {
    try {
        return join(parts);
    } catch (const PdfJoinError&) {
        // Must come before the general handler, so that the page count message arrives unchanged.
        throw;
    } catch (const std::exception& error) {
        // QPDFExc for damaged or protected files, std::runtime_error or logic_error otherwise.
        throw PdfJoinError(QString::fromUtf8(error.what()));
    }
}

bool pdfHasNoPages(const QByteArray& bytes) {
    try {
        std::unique_ptr<QPDF> pdf = quietQpdf();
        // Without recovery, a file with a damaged cross-reference table throws and gives false,
        // instead of being rebuilt and then judged.
        pdf->setAttemptRecovery(false);
        pdf->processMemoryFile("probe", bytes.constData(), size_t(bytes.size()));
        // The page tree walked without recursion, each node once, up to its first page:
        // the library's own page list recurses, and a file may nest its tree deeper than
        // any stack.
        std::vector<QPDFObjectHandle> pending{pdf->getRoot().getKey("/Pages")};
        std::set<QPDFObjGen> seen;
        while (!pending.empty()) {
            QPDFObjectHandle node = std::move(pending.back());
            pending.pop_back();
            // Skipping a node seen before ends loops in the tree. Only indirect objects can be
            // referred to again, so direct ones need no entry.
            if (!node.isDictionary() || (node.isIndirect() && !seen.insert(node.getObjGen()).second))
                continue;
            QPDFObjectHandle kids = node.getKey("/Kids");
            // An empty /Kids at the root leaves nothing pending and gives true; one dictionary
            // without a /Kids array is enough for false.
            if (!kids.isArray())
                return false;  // a page
            const int count = kids.getArrayNItems();
            for (int k = 0; k < count; ++k)
                pending.push_back(kids.getArrayItem(k));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QFuture<QByteArray> joinPdfDocumentsInWorker(QList<PdfJoinPart> parts) {
    return engine::runInWorker<QByteArray>([parts = std::move(parts)] { return joinPdfDocuments(parts); });
}

}  // namespace notes
