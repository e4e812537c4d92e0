#include "documents/PdfEngine.h"

#include "documents/QuietQpdf.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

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

// Far deeper than any page tree a program writes (a balanced tree of a million pages is
// six levels deep), and well within the 1,024 levels past which the engine spins on it.
constexpr int kMaxPageTreeDepth = 256;

// The most levels of /Kids under any of the starts (a node without kids is one level),
// counted without recursion and each indirect node once; the count stops as soon as it
// passes `bound`. A kid that leads back into its own chain counts as nothing more, as the
// engine stops there too.
int kidsLevels(const std::vector<QPDFObjectHandle>& starts, int bound) {
    struct Frame {
        QPDFObjectHandle node;
        QPDFObjectHandle kids;
        int count = 0;
        int next = 0;
        int deepest = 0;
    };
    std::map<QPDFObjGen, int> levels;  // of the indirect nodes counted
    std::set<QPDFObjGen> onChain;
    // The levels under a node already counted (or not a node at all).
    const auto known = [&](QPDFObjectHandle& node) -> std::optional<int> {
        if (!node.isDictionary())
            return 0;
        if (node.isIndirect()) {
            if (const auto found = levels.find(node.getObjGen()); found != levels.end())
                return found->second;
            if (onChain.count(node.getObjGen()))
                return 0;
        }
        return std::nullopt;
    };
    std::vector<Frame> chain;
    const auto enter = [&](QPDFObjectHandle node) {
        QPDFObjectHandle kids = node.getKey("/Kids");
        const int count = kids.isArray() ? kids.getArrayNItems() : 0;
        if (node.isIndirect())
            onChain.insert(node.getObjGen());
        chain.push_back(Frame{std::move(node), std::move(kids), count});
    };
    int most = 0;
    for (QPDFObjectHandle start : starts) {
        if (const std::optional<int> counted = known(start)) {
            most = std::max(most, *counted);
            continue;
        }
        enter(std::move(start));
        while (!chain.empty()) {
            if (int(chain.size()) > bound)
                return int(chain.size());
            Frame& top = chain.back();
            if (top.next < top.count) {
                QPDFObjectHandle kid = top.kids.getArrayItem(top.next++);
                if (const std::optional<int> counted = known(kid))
                    top.deepest = std::max(top.deepest, *counted);
                else
                    enter(std::move(kid));
                continue;
            }
            const int mine = top.deepest + 1;
            if (top.node.isIndirect()) {
                onChain.erase(top.node.getObjGen());
                levels[top.node.getObjGen()] = mine;
            }
            chain.pop_back();
            if (chain.empty())
                most = std::max(most, mine);
            else
                chain.back().deepest = std::max(chain.back().deepest, mine);
        }
        if (most > bound)
            return most;
    }
    return most;
}

// Whether the page tree nests deeper than kMaxPageTreeDepth. A file that the strict
// reading refuses is read again the way the engine reads it, mending what it can (a
// damaged cross-reference table, a trailer without its size). Where the catalog cannot
// be found (the engine may find it all the same), every chain of kids in the file counts.
// A file that cannot be read even so is left to the engine to judge.
bool pageTreeTooDeep(const QByteArray& bytes) {
    for (const bool mending : {false, true}) {
        try {
            std::unique_ptr<QPDF> pdf = quietQpdf();
            pdf->setAttemptRecovery(mending);
            pdf->processMemoryFile("probe", bytes.constData(), size_t(bytes.size()));
            std::vector<QPDFObjectHandle> starts;
            try {
                starts.push_back(pdf->getRoot().getKey("/Pages"));
            } catch (const std::exception&) {
                starts = pdf->getAllObjects();
            }
            return kidsLevels(starts, kMaxPageTreeDepth) > kMaxPageTreeDepth;
        } catch (const std::exception&) {
        }
    }
    return false;
}

}  // namespace

// The engine's side of one document: the QtPdf document and the buffer it reads. Renders
// in workers hold a reference of their own, so a document disposed meanwhile is closed
// only when the last of them ends.
struct PdfDocument::Engine {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument* document = nullptr;

    Engine() {
        ++documentCount;
        const std::lock_guard<std::mutex> hold(registry().lock);
        registry().live.insert(this);
    }
    ~Engine() {
        {
            const std::lock_guard<std::mutex> hold(registry().lock);
            registry().live.erase(this);
        }
        delete document;
        --documentCount;
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Every engine side alive, and those let go on a worker, which the UI thread deletes.
    // Never destroyed: it is used while the process ends.
    struct Registry {
        std::mutex lock;
        std::set<Engine*> live;
        std::vector<Engine*> released;
    };
    static Registry& registry() {
        static Registry* const shared = new Registry();
        return *shared;
    }

    // The deleter of every engine side: the QtPdf objects are deleted on the UI thread,
    // and the last reference may be a worker's.
    static void release(Engine* engine) {
        QCoreApplication* const application = QCoreApplication::instance();
        if (!application || QThread::currentThread() == application->thread()) {
            delete engine;
            return;
        }
        bool first = false;
        {
            const std::lock_guard<std::mutex> hold(registry().lock);
            registry().released.push_back(engine);
            first = registry().released.size() == 1;
        }
        if (first)
            QMetaObject::invokeMethod(application, &Engine::deleteReleased, Qt::QueuedConnection);
    }
    static void deleteReleased() {
        std::vector<Engine*> taken;
        {
            const std::lock_guard<std::mutex> hold(registry().lock);
            taken.swap(registry().released);
        }
        for (Engine* engine : taken)
            delete engine;
    }

    // Runs as the application object goes, while it still exists: the workers end, what
    // they let go is deleted, and the QtPdf documents that something still holds are
    // closed, so that none of the engine's clean-up is left for after the application.
    static void closeAtExit() {
        QThreadPool::globalInstance()->waitForDone();
        deleteReleased();
        std::vector<Engine*> left;
        {
            const std::lock_guard<std::mutex> hold(registry().lock);
            left.assign(registry().live.begin(), registry().live.end());
        }
        for (Engine* engine : left) {
            delete engine->document;
            engine->document = nullptr;
        }
    }

    static std::shared_ptr<Engine> of(const PdfDocument& document) { return document.engine_; }

    // Runs in a worker: a hostile file costs that worker, never the UI thread. The QtPdf
    // objects go to the UI thread, where they are deleted.
    static PdfDocumentPtr open(QByteArray bytes) {
        // A PDF declares itself within its first 1024 bytes. Bytes that do not are refused
        // here: QtPdf keeps a little memory of every load that fails.
        if (!QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 1024)).contains("%PDF-"))
            throw PdfOpenError(openErrorText(QPdfDocument::Error::InvalidFileFormat));
        if (pageTreeTooDeep(bytes))
            throw PdfOpenError(openErrorText(QPdfDocument::Error::InvalidFileFormat));
        std::shared_ptr<Engine> engine(new Engine(), &Engine::release);
        engine->bytes = std::move(bytes);
        engine->buffer.setBuffer(&engine->bytes);
        engine->buffer.open(QIODevice::ReadOnly);
        engine->document = new QPdfDocument();
        engine->document->load(&engine->buffer);
        QThread* const uiThread = QCoreApplication::instance()->thread();
        engine->document->moveToThread(uiThread);
        engine->buffer.moveToThread(uiThread);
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
    static const bool closesAtExit = [] {
        qAddPostRoutine(&PdfDocument::Engine::closeAtExit);
        return true;
    }();
    Q_UNUSED(closesAtExit);
    // The outcome is handed over on the UI thread, where the caller made the call.
    auto promise = engine::startedPromise<PdfDocumentPtr>();
    engine::whenDone(engine::runInWorker<PdfDocumentPtr>(
                         [bytes = std::move(bytes)]() mutable { return PdfDocument::Engine::open(std::move(bytes)); }),
                     [promise](QFuture<PdfDocumentPtr> opened) { engine::forwardOutcome(opened, *promise); });
    return promise->future();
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
