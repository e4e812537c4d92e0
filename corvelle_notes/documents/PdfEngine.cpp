#include "documents/PdfEngine.h"

#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThread>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <atomic>
#include <utility>

namespace notes {

namespace {

std::atomic<quint64> nextSerial{1};
std::atomic<qint64> documentCount{0};
std::atomic<qint64> openCount{0};
std::atomic<qint64> bitmapCount{0};

QString openErrorText(QPdfDocument::Error error) {
    switch (error) {
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("The PDF document is protected by a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("The PDF document uses an unsupported security scheme");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("The bytes are not a PDF document");
    default:
        return QStringLiteral("The PDF document cannot be opened");
    }
}

}  // namespace

// The engine's side of one document: the QtPdf document and the buffer it reads. Renders
// in workers hold a reference of their own, so a document disposed meanwhile is closed
// only when the last of them ends.
struct PdfDocument::Engine {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument* document = nullptr;

    Engine() { ++documentCount; }
    ~Engine() {
        delete document;
        --documentCount;
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static std::shared_ptr<Engine> of(const PdfDocument& document) { return document.engine_; }

    static PdfDocumentPtr open(QByteArray bytes) {
        // A PDF declares itself within its first 1024 bytes. Bytes that do not are refused
        // here: QtPdf keeps a little memory of every load that fails.
        if (!QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 1024)).contains("%PDF-"))
            throw PdfOpenError(openErrorText(QPdfDocument::Error::InvalidFileFormat));
        // The last reference may be a worker's; the QtPdf objects are deleted on the UI thread.
        std::shared_ptr<Engine> engine(new Engine(), [](Engine* e) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                delete e;
            else
                QMetaObject::invokeMethod(QCoreApplication::instance(), [e] { delete e; }, Qt::QueuedConnection);
        });
        engine->bytes = std::move(bytes);
        engine->buffer.setBuffer(&engine->bytes);
        engine->buffer.open(QIODevice::ReadOnly);
        engine->document = new QPdfDocument();
        engine->document->load(&engine->buffer);
        if (engine->document->status() != QPdfDocument::Status::Ready)
            throw PdfOpenError(openErrorText(engine->document->error()));
        PdfDocumentPtr document(new PdfDocument());
        document->serial_ = nextSerial++;
        ++openCount;
        for (int i = 0; i < engine->document->pageCount(); ++i) {
            const QSizeF size = engine->document->pagePointSize(i);
            document->pages_.append(PdfPageInfo{size.width(), size.height()});
        }
        document->engine_ = std::move(engine);
        return document;
    }
};

PdfDocument::PdfDocument() = default;
PdfDocument::~PdfDocument() = default;

void PdfDocument::dispose() {
    engine_.reset();
    pages_.clear();
}

bool PdfDocument::isDisposed() const { return !engine_; }

qint64 PdfDocument::liveDocuments() { return documentCount.load(); }

qint64 PdfDocument::openedDocuments() { return openCount.load(); }

struct PdfBitmapAccess {
    static PdfBitmapPtr make(QImage pixels) {
        auto bitmap = std::make_shared<PdfBitmap>();
        bitmap->pixels_ = std::make_shared<QImage>(std::move(pixels));
        ++bitmapCount;
        return bitmap;
    }
    static const QImage& pixels(const PdfBitmap& bitmap) { return *bitmap.pixels_; }
};

PdfBitmap::~PdfBitmap() { release(); }

QSize PdfBitmap::size() const { return pixels_ ? pixels_->size() : QSize(); }

void PdfBitmap::release() {
    if (pixels_) {
        pixels_.reset();
        --bitmapCount;
    }
}

qint64 PdfBitmap::liveBitmaps() { return bitmapCount.load(); }

PdfPageRangeError pdfPageRangeError(qint64 index, int count) {
    return PdfPageRangeError(QStringLiteral("PDF page index %1 is outside the document's %2 pages").arg(index).arg(count));
}

QFuture<void> pdfEngineReady() {
    // QtPdf starts its library with the first document; nothing to wait for.
    return engine::readyFuture();
}

QFuture<PdfDocumentPtr> openPdfDocument(QByteArray bytes) {
    try {
        return engine::readyFuture(PdfDocument::Engine::open(std::move(bytes)));
    } catch (...) {
        return engine::failedFuture<PdfDocumentPtr>(std::current_exception());
    }
}

QFuture<PdfDocumentPtr> openPdfDocumentWhenReady(QByteArray bytes) {
    auto promise = engine::startedPromise<PdfDocumentPtr>();
    engine::whenDone(pdfEngineReady(), [promise, bytes = std::move(bytes)](QFuture<void> ready) {
        if (std::exception_ptr error = engine::failureOf(std::move(ready))) {
            promise->setException(error);
            promise->finish();
            return;
        }
        engine::whenDone(openPdfDocument(bytes), [promise](QFuture<PdfDocumentPtr> opened) {
            engine::forwardOutcome(opened, *promise);
        });
    });
    return promise->future();
}

QFuture<PdfBitmapPtr> renderPdfPage(const PdfDocumentPtr& document, qint64 index, QSize size) {
    if (!document || document->isDisposed())
        return engine::failedFuture<PdfBitmapPtr>(StateError(QStringLiteral("The PDF document is closed")));
    if (index < 0 || index >= document->pageCount())
        return engine::failedFuture<PdfBitmapPtr>(pdfPageRangeError(index, document->pageCount()));
    if (size.width() <= 0 || size.height() <= 0)
        return engine::readyFuture(PdfBitmapPtr());
    std::shared_ptr<PdfDocument::Engine> side = PdfDocument::Engine::of(*document);
    const int page = int(index);
    return engine::runInWorker<PdfBitmapPtr>([side, page, size]() -> PdfBitmapPtr {
        QPdfDocumentRenderOptions options;
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        // QtPdf serialises its calls into PDFium with one lock of its own.
        QImage pixels = side->document->render(page, size, options);
        if (pixels.isNull() || pixels.size() != size)
            return nullptr;
        // QtPdf renders onto transparent pixels; the page lies on opaque white, painted
        // beneath them in place rather than into a second page-sized image.
        pixels.convertTo(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&pixels);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            painter.fillRect(pixels.rect(), Qt::white);
        }
        return PdfBitmapAccess::make(std::move(pixels));
    });
}

QFuture<ImageHandle> pdfBitmapImage(const PdfBitmapPtr& bitmap) {
    if (!bitmap || bitmap->isNull())
        return engine::failedFuture<ImageHandle>(StateError(QStringLiteral("The PDF bitmap was released")));
    // The image shares the pixels; the bitmap's own reference goes with its release.
    return engine::readyFuture(ImageHandle(PdfBitmapAccess::pixels(*bitmap)));
}

}  // namespace notes
