/*
 * Makes notebook pages from PDFs and pictures, and keeps each page's PDF number right when two
 * PDFs become one. The PDF work is a chain of futures: wait for the engine, open the documents to
 * count their pages, join the bytes in a worker, then finish one promise. The callbacks share an
 * owner of the opened documents, which releases them when the last callback is gone. A picture
 * becomes a page only after its header was accepted and its pixels were decoded once.
 */
#include "documents/PageCreation.h"

#include "documents/DocumentErrors.h"
#include "documents/FutureSteps.h"
#include "documents/PagePhotoCodec.h"
#include "documents/PdfEngine.h"
#include "documents/PdfJoin.h"
#include "documents/PictureHeader.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>

namespace notes {

namespace {

// The PDF documents a piece of work opened; all of them are released when the work
// ends, whichever way it ends.
struct OpenedPdfs {
    QList<PdfDocumentPtr> documents;

    OpenedPdfs() = default;
    // A copy would dispose the same documents a second time, so the object is shared through a
    // pointer instead.
    OpenedPdfs(const OpenedPdfs&) = delete;
    OpenedPdfs& operator=(const OpenedPdfs&) = delete;
    // Runs when the last callback holding the shared object is destroyed, which also covers a
    // chain that stopped halfway.
    ~OpenedPdfs() {
        for (const PdfDocumentPtr& document : documents)
            if (document)
                document->dispose();
    }

    // The reference points into the list and holds only until the next keep(). Callbacks that need
    // the document later capture a copy of the pointer.
    const PdfDocumentPtr& keep(PdfDocumentPtr document) {
        documents.append(std::move(document));
        return documents.last();
    }
};

// Opens a document for its pages: one without any is refused as such, whichever way the
// PDF reader takes it.
QFuture<PdfDocumentPtr> openPagedPdf(const QByteArray& bytes) {
    auto promise = engine::startedPromise<PdfDocumentPtr>();
    const QFuture<PdfDocumentPtr> opening = openPdfDocument(bytes);
    engine::whenDone(opening, [promise, bytes](QFuture<PdfDocumentPtr> done) {
        try {
            PdfDocumentPtr document = engine::takeResult(done);
            if (document->pageCount() == 0) {
                // Disposed here because no OpenedPdfs holds the document yet.
                document->dispose();
                failFormat("PDFにページがありません。");
            }
            engine::finishWith(promise, std::move(document));
            return;
        } catch (const PdfOpenError&) {
            // Telling the cases apart reads the file again: in a worker, as the open did.
            const std::exception_ptr refused = std::current_exception();
            // The first error is saved beforehand, since the callback runs when the catch block
            // has ended. It is reported unless the second reading finds that the file has no
            // pages.
            engine::whenDone(engine::runInWorker<bool>([bytes] { return pdfHasNoPages(bytes); }),
                             [promise, refused](QFuture<bool> empty) {
                                 promise->setException(
                                     engine::answeredYes(empty)
                                         ? std::make_exception_ptr(FormatError(QStringLiteral("PDFにページがありません。")))
                                         : refused);
                                 promise->finish();
                             });
            return;
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Reached from the catch-all only: success has finished the promise already, and a refused
        // PDF finishes it after the worker's answer.
        promise->finish();
    });
    return promise->future();
}

// pdfPage counts from one within the whole, possibly joined, PDF. The page has the fixed import
// width and a height that follows the PDF page's proportions within limits.
NotePagePtr pdfBackedPage(const PdfPageInfo& info, qint64 pdfPage) {
    return std::make_shared<NotePage>(NotePageOptions{
        .paper = QStringLiteral("plain"),
        .width = kImportedPageWidth,
        .height = importedPageHeight(info.width, info.height),
        .pdfPage = pdfPage,
    });
}

// The picture's upright size from its header, before any pixel is decoded, and whether
// its stored pixels are turned by a quarter.
struct UprightPicture {
    QSize size;
    bool quarterTurned = false;
};

UprightPicture uprightPicture(const QByteArray& bytes) {
    std::optional<PictureHeader> header;
    try {
        header = readPictureHeader(bytes);
    } catch (const PictureHeaderDamaged&) {
        throw PageImageError(QStringLiteral("The picture's header is damaged"));
    }
    // A header that could be read only in part is refused like an unknown format, as its size
    // cannot be relied on.
    if (!header || !header->complete)
        throw PageImageError(QStringLiteral("The picture's format is not known"));
    // The sides are tested before their product, so the multiplication only sees positive numbers
    // within the limit.
    if (header->width <= 0 || header->height <= 0 || header->width > kMaxImportedPicturePixels ||
        header->height > kMaxImportedPicturePixels || header->width * header->height > kMaxImportedPicturePixels)
        throw PageImageError(QStringLiteral("The picture has too many pixels"));
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt's quarter turns, mirrored or not, and the turn by 270 degrees all contain this flag,
    // while a half turn does not. A stored 4000 by 3000 picture with the flag is 3000 by 4000
    // upright.
    const bool quarterTurned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize stored(int(header->width), int(header->height));
    return UprightPicture{quarterTurned ? stored.transposed() : stored, quarterTurned};
}

}  // namespace

double importedPageHeight(double sourceWidth, double sourceHeight) {
    const double height = sourceHeight * kImportedPageWidth / sourceWidth;
    // A source width of 0 gives infinity, or NaN when the height is 0 too. Clamping would let NaN
    // through, so both take the greatest height here.
    if (!std::isfinite(height))
        return 2400;
    return std::clamp(height, 300.0, 2400.0);
}

QFuture<PageCreationResult> appendPdfPages(PageCreationResult result, QByteArray pdf) {
    auto promise = engine::startedPromise<PageCreationResult>();
    auto opened = std::make_shared<OpenedPdfs>();
    const QFuture<void> ready = pdfEngineReady();
    continueWith(ready, promise, [promise, opened, result = std::move(result), pdf = std::move(pdf)]() mutable {
        // Opened in a statement of its own: the next call moves the bytes into its callback, and
        // the order in which a call's arguments are evaluated is not fixed.
        const QFuture<PdfDocumentPtr> openingNew = openPagedPdf(pdf);
        continueWith(openingNew, promise, [promise, opened, result = std::move(result),
                                           pdf = std::move(pdf)](PdfDocumentPtr added) mutable {
            const PdfDocumentPtr& n = opened->keep(std::move(added));
            const auto finish = [promise, n](PageCreationResult base, QByteArray joined, qint64 offset) {
                PageCreationResult next{base.pages, std::move(joined)};
                // Earlier pages keep their numbers and the new ones follow: behind a PDF of 5
                // pages, the first added page gets 5 + 0 + 1 = 6.
                for (int i = 0; i < n->pageCount(); ++i)
                    next.pages.append(pdfBackedPage(n->pages()[i], offset + i + 1));
                engine::finishWith(promise, std::move(next));
            };
            // Without an earlier PDF the new bytes are used unchanged, and numbering starts at 1.
            if (!result.pdf) {
                finish(std::move(result), std::move(pdf), 0);
                return;
            }
            const QFuture<PdfDocumentPtr> openingExisting = openPagedPdf(*result.pdf);
            continueWith(openingExisting, promise, [promise, opened, n, finish, result = std::move(result),
                                                    pdf = std::move(pdf)](PdfDocumentPtr existing) mutable {
                const PdfDocumentPtr& e = opened->keep(std::move(existing));
                // The earlier PDF has to be the first part, because the offset is its page count.
                const QFuture<QByteArray> joining = joinPdfDocumentsInWorker(
                    {PdfJoinPart{*result.pdf, e->pageCount()}, PdfJoinPart{std::move(pdf), n->pageCount()}});
                const qint64 offset = e->pageCount();
                // Holding the opened documents here keeps the added one from being disposed before
                // finish reads its page sizes.
                continueWith(joining, promise, [opened, finish, result = std::move(result), offset](QByteArray joined) {
                    finish(result, std::move(joined), offset);
                });
            });
        });
    });
    return promise->future();
}

QFuture<NotePagePtr> imageNotePage(QByteArray image) {
    try {
        const UprightPicture picture = uprightPicture(image);
        // The page is as tall as the picture decoded to the page's width would be.
        const double scaledHeight =
            std::round(double(picture.size.height()) * kImportedPageWidth / picture.size.width());
        // Giving the page width as the source width leaves the height as it is, apart from the
        // limits: a very wide picture still gets a page 300 high.
        const double height = importedPageHeight(kImportedPageWidth, std::max(1.0, scaledHeight));
        // The pixels are decoded once to prove that they can be, never above the page's
        // width: a picture that only its header describes is no page.
        const double f = std::min(1.0, kImportedPageWidth / picture.size.width());
        const QSize decodeSize(std::max(1, int(std::round(picture.size.width() * f))),
                               std::max(1, int(std::round(picture.size.height() * f))));
        auto decoder = std::make_shared<PagePhotoDecoder>(image, picture.size, decodeSize, picture.quarterTurned);
        auto promise = engine::startedPromise<NotePagePtr>();
        const QFuture<ImageHandle> decoding = decoder->firstFrame();
        // The callback holds the decoder until its first frame is there, and releases it before
        // looking at the outcome, so a failure releases it too.
        engine::whenDone(decoding, [promise, decoder, image = std::move(image), height](QFuture<ImageHandle> done) {
            decoder->release();
            try {
                ImageHandle frame = engine::takeResult(done);
                // Only the proof was needed: the page stores the encoded bytes, not this frame.
                frame.dispose();
                engine::finishWith(promise, std::make_shared<NotePage>(NotePageOptions{
                                                .paper = QStringLiteral("plain"),
                                                .width = kImportedPageWidth,
                                                .height = height,
                                                .image = image,
                                            }));
            } catch (const PagePhotoDecodeError& error) {
                // Decoding errors take the type that header errors already have, so a caller can
                // treat unusable pictures alike.
                promise->setException(std::make_exception_ptr(PageImageError(error.message())));
                promise->finish();
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
            }
        });
        return promise->future();
    } catch (...) {
        // Header errors are thrown before a promise exists; they become a failed future, so
        // callers have one place to look for errors.
        return engine::failedFuture<NotePagePtr>(std::current_exception());
    }
}

QFuture<PageCreationResult> mergePageCreation(std::optional<QByteArray> notebookPdf, PageCreationResult result) {
    // Unless both sides have a PDF, no number has to move. The result is passed on as it is,
    // without a PDF when only the notebook has one.
    if (!notebookPdf || !result.pdf)
        return engine::readyFuture(std::move(result));
    auto promise = engine::startedPromise<PageCreationResult>();
    auto opened = std::make_shared<OpenedPdfs>();
    const QFuture<void> ready = pdfEngineReady();
    continueWith(ready, promise, [promise, opened, notebookPdf = std::move(*notebookPdf),
                                  result = std::move(result)]() mutable {
        const QFuture<PdfDocumentPtr> openingExisting = openPagedPdf(notebookPdf);
        continueWith(openingExisting, promise, [promise, opened, notebookPdf = std::move(notebookPdf),
                                                result = std::move(result)](PdfDocumentPtr existing) mutable {
            const PdfDocumentPtr& e = opened->keep(std::move(existing));
            const QFuture<PdfDocumentPtr> openingAdded = openPagedPdf(*result.pdf);
            continueWith(openingAdded, promise, [promise, opened, e, notebookPdf = std::move(notebookPdf),
                                                 result = std::move(result)](PdfDocumentPtr added) mutable {
                const PdfDocumentPtr& r = opened->keep(std::move(added));
                const qint64 offset = e->pageCount();
                // The notebook's PDF comes first, so the numbers its own pages hold stay right.
                const QFuture<QByteArray> joining = joinPdfDocumentsInWorker(
                    {PdfJoinPart{std::move(notebookPdf), e->pageCount()}, PdfJoinPart{*result.pdf, r->pageCount()}});
                continueWith(joining, promise, [promise, opened, result = std::move(result), offset](QByteArray joined) {
                    PageCreationResult merged{{}, std::move(joined)};
                    for (const NotePagePtr& page : result.pages) {
                        // Copied before the shift, so the pages passed in keep their numbers.
                        // Behind a PDF of 10 pages, page 2 becomes 12, and a page without a PDF
                        // number is copied unshifted.
                        NotePagePtr copy = page->copy();
                        if (copy->pdfPage)
                            *copy->pdfPage += offset;
                        merged.pages.append(std::move(copy));
                    }
                    engine::finishWith(promise, std::move(merged));
                });
            });
        });
    });
    return promise->future();
}

}  // namespace notes
