/*
 * Tells picked files apart, reads them within a byte limit and builds notebooks from legacy files
 * and PDFs. The reading and the legacy parsing run in workers; continueWith passes each result to
 * the next step and settles the shared promise if a step fails. Both imports open the PDF only to
 * learn about its pages and dispose it at once, and the notebook itself keeps the raw PDF bytes.
 */
#include "documents/NoteFileImport.h"

#include "documents/CvLeafCodec.h"
#include "documents/CvLeafImport.h"
#include "documents/DocumentErrors.h"
#include "documents/FutureSteps.h"
#include "documents/PageCreation.h"
#include "documents/PdfEngine.h"
#include "engine/Futures.h"
#include "model/FormatError.h"
#include "model/Ids.h"
#include "model/LocalDateTime.h"

#include <QFile>

namespace notes {

namespace json = boost::json;

namespace {

bool hasSuffix(const QString& name, const char* suffix) {
    return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// Fails when a page refers past the notebook's background PDF; the document is opened
// for the count and closed again.
QFuture<NotebookPtr> checkPdfReferences(NotebookPtr notebook) {
    // Without a background PDF there is nothing to compare against, so the notebook passes
    // unchanged.
    if (!notebook->pdf)
        return engine::readyFuture(std::move(notebook));
    auto promise = engine::startedPromise<NotebookPtr>();
    continueWith(openPdfDocumentWhenReady(*notebook->pdf), promise, [promise, notebook](PdfDocumentPtr document) {
        const int count = document->pageCount();
        document->dispose();
        // pdfPage counts from 1, so for a PDF of 3 pages a reference to 3 passes and one to 4
        // fails.
        for (const NotePagePtr& page : notebook->pages)
            if (page->pdfPage && *page->pdfPage > count)
                failFormat("PDFのページ参照が不正です。");
        engine::finishWith(promise, notebook);
    });
    return promise->future();
}

}  // namespace

NoteFileKind noteFileKind(const QString& fileName, QByteArrayView head) {
    if (hasSuffix(fileName, ".cvleaf") || hasSuffix(fileName, ".zip"))
        return NoteFileKind::CvLeaf;
    // This test comes before the ".cvl" one, so a ZIP named "a.cvl" is taken as a cvleaf file. The
    // size check must precede the two index reads, since head may be shorter.
    if (!hasSuffix(fileName, ".pdf") && head.size() >= 4 && head[0] == 'P' && head[1] == 'K')
        return NoteFileKind::CvLeaf;
    if (hasSuffix(fileName, ".cvl"))
        return NoteFileKind::Legacy;
    return NoteFileKind::Pdf;
}

qint64 noteFileLimit(const QString& fileName) {
    // The name alone decides. A file called "scan" gets the smaller note limit even though
    // noteFileKind may class it as a PDF.
    return hasSuffix(fileName, ".pdf") ? kMaxPdfFileBytes : kMaxNoteFileBytes;
}

QFuture<QByteArray> readNoteFile(QString path) {
    return engine::runInWorker<QByteArray>([path = std::move(path)] {
        const qint64 limit = noteFileLimit(path);
        const char* tooLarge = hasSuffix(path, ".pdf") ? "PDFファイルが大きすぎます" : "ノートファイルが大きすぎます";
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("The file cannot be read: ") + file.errorString());
        // The reported length only spares reading a file that is plainly too long; the
        // bound holds for what is actually read (pipes and special files report 0).
        if (file.size() > limit)
            failFormat(tooLarge);
        QByteArray bytes;
        // Room is reserved for one byte more than the reported size, held between 0 and the limit,
        // so neither a negative nor a huge reported size reaches reserve.
        bytes.reserve(qsizetype(std::min<qint64>(std::max<qint64>(file.size(), 0), limit) + 1));
        constexpr qint64 kChunk = 1 << 20;
        while (bytes.size() <= limit) {
            // Reading may go one byte past the limit, which is how a file that is too long shows
            // itself. With the note limit of 67,112,960 and full reads, 64 chunks give 67,108,864
            // bytes and the last request is for 4,097; if all of them arrive, the size exceeds the
            // limit.
            const qint64 want = std::min<qint64>(kChunk, limit + 1 - bytes.size());
            const qsizetype before = bytes.size();
            bytes.resize(before + qsizetype(want));
            const qint64 got = file.read(bytes.data() + before, want);
            if (got < 0)
                throw StateError(QStringLiteral("The file cannot be read: ") + file.errorString());
            // A read may return less than was asked for, so the buffer is cut back to the bytes
            // that arrived. Only a read of 0 bytes ends the file.
            bytes.resize(before + qsizetype(got));
            if (got == 0)
                break;
        }
        if (bytes.size() > limit)
            failFormat(tooLarge);
        return bytes;
    });
}

QFuture<NotebookPtr> importLegacyNote(QByteArray bytes, bool hidden) {
    auto promise = engine::startedPromise<NotebookPtr>();
    const QFuture<json::object> reading = engine::runInWorker<json::object>([bytes = std::move(bytes), hidden] {
        json::value parsed = CvLeafCodec::boundedJson(bytes);
        json::object* note = parsed.if_object();
        if (!note)
            failFormat("ノート形式が不正です。");
        // Validation comes before renewal, so renewImportedNote only receives a note that has
        // passed the content rules.
        CvLeafCodec::validate(*note);
        return renewImportedNote(std::move(*note), newId(), hidden, LocalDateTime::now());
    });
    continueWith(reading, promise, [promise](json::object note) {
        continueWith(checkPdfReferences(Notebook::fromJson(note)), promise,
                     [promise](NotebookPtr notebook) { engine::finishWith(promise, std::move(notebook)); });
    });
    return promise->future();
}

QFuture<NotebookPtr> importPdfNote(QByteArray bytes, QString title, bool hidden) {
    auto promise = engine::startedPromise<NotebookPtr>();
    continueWith(openPdfDocumentWhenReady(bytes), promise,
                 [promise, bytes, title = std::move(title), hidden](PdfDocumentPtr document) {
                     // The page sizes are copied out first, because the document is disposed
                     // before the pages are built.
                     const QList<PdfPageInfo> sizes = document->pages();
                     document->dispose();
                     if (sizes.isEmpty())
                         failFormat("PDFにページがありません");
                     QList<NotePagePtr> pages;
                     pages.reserve(sizes.size());
                     for (qsizetype i = 0; i < sizes.size(); ++i) {
                         NotePageOptions page;
                         page.id = newId() + QLatin1Char('-') + QString::number(i + 1);
                         page.paper = QStringLiteral("plain");
                         // Page references count from 1 while the loop counts from 0; the id's
                         // suffix uses the same number, so the first page ends in "-1".
                         page.pdfPage = i + 1;
                         page.width = kImportedPageWidth;
                         page.height = importedPageHeight(sizes[i].width, sizes[i].height);
                         pages.append(std::make_shared<NotePage>(std::move(page)));
                     }
                     NotebookOptions options;
                     options.pages = std::move(pages);
                     options.pdf = bytes;
                     options.hidden = hidden;
                     engine::finishWith(promise, std::make_shared<Notebook>(title, std::move(options)));
                 });
    return promise->future();
}

QString pdfNoteTitle(const QString& fileName) {
    // Only one suffix is cut: "Plan.PDF" becomes "Plan" and "a.pdf.pdf" becomes "a.pdf".
    return hasSuffix(fileName, ".pdf") ? fileName.chopped(4) : fileName;
}

}  // namespace notes
