/*
 * Opens PDF documents from their bytes and puts a released one in a slot, so that opening the same
 * bytes again can skip the opener. open() tries the slot first and otherwise calls the opener; the
 * document is then recorded with its bytes under its serial. release() needs that record to file
 * the document under the same bytes. Suspension, quitting and memory pressure clear the slot.
 */
#include "documents/PdfDocumentReuse.h"

#include "documents/MemoryPressure.h"

#include "engine/Futures.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace notes {

PdfDocumentReuse& PdfDocumentReuse::instance() {
    static PdfDocumentReuse* reuse = new PdfDocumentReuse();  // lives as long as the process
    return *reuse;
}

PdfDocumentReuse::PdfDocumentReuse(Opener opener, QObject* parent)
    : QObject(parent),
      opener_(opener ? std::move(opener) : Opener(openPdfDocumentWhenReady)),
      slot_([](PdfDocumentPtr document) {
          if (document)
              document->dispose();
      }) {}

PdfDocumentReuse::~PdfDocumentReuse() = default;

void PdfDocumentReuse::registerNotifications() {
    if (registered_)
        return;
    registered_ = true;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { didChangeAppLifecycleState(state); });
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { didDetach(); });
    }
    connect(&MemoryPressure::instance(), &MemoryPressure::pressure, this, [this] { didHaveMemoryPressure(); });
}

void PdfDocumentReuse::forgetGone() {
    // Entries refer to their document weakly, so one dropped without release() leaves its entry
    // behind until the next record().
    opened_.removeIf([](const QHash<quint64, Opened>::iterator& entry) { return entry->document.expired(); });
}

void PdfDocumentReuse::record(const PdfDocumentPtr& document, const QByteArray& bytes) {
    forgetGone();
    opened_.insert(document->serial(), Opened{document, bytes});
}

QFuture<PdfDocumentPtr> PdfDocumentReuse::open(const QByteArray& bytes) {
    registerNotifications();
    if (std::optional<PdfDocumentPtr> kept = slot_.take(bytes)) {
        // One closed behind the slot's back is of no use; it is opened anew.
        if (*kept && !(*kept)->isDisposed()) {
            record(*kept, bytes);
            return engine::readyFuture(*kept);
        }
    }
    QFuture<PdfDocumentPtr> opening;
    try {
        // An opener that throws at once is turned into a failed future, so callers meet both kinds
        // of failure in one place.
        opening = opener_(bytes);
    } catch (...) {
        return engine::failedFuture<PdfDocumentPtr>(std::current_exception());
    }
    QPointer<PdfDocumentReuse> guard(this);
    return engine::onUiThread(opening, [guard, bytes](PdfDocumentPtr document) {
        if (!document)
            throw PdfOpenError(QStringLiteral("The PDF engine gave no document"));
        // If this object is gone by now, the caller still gets the document, just without a
        // record.
        if (guard)
            guard->record(document, bytes);
        return document;
    });
}

void PdfDocumentReuse::release(const PdfDocumentPtr& document) {
    if (!document)
        return;
    const std::optional<PdfDocumentPtr>& kept = slot_.kept();
    // The first release erased the record, so without this check a second one would reach the
    // branch below and dispose the document the slot still holds.
    if (kept && *kept && (*kept)->serial() == document->serial())
        return;  // given back already
    const auto found = opened_.constFind(document->serial());
    if (found == opened_.cend()) {
        if (!document->isDisposed())
            document->dispose();
        return;
    }
    // Copied before the erase, which invalidates found; keep() still needs the bytes.
    const QByteArray bytes = found->bytes;
    opened_.erase(found);
    if (document->isDisposed())
        return;
    slot_.keep(bytes, document, bytes.size());
}

void PdfDocumentReuse::didChangeAppLifecycleState(Qt::ApplicationState state) {
    if (state == Qt::ApplicationSuspended)
        slot_.clear();
}

void PdfDocumentReuse::didDetach() { slot_.clear(); }

void PdfDocumentReuse::didHaveMemoryPressure() { slot_.clear(); }

PdfDocumentPtr PdfDocumentReuse::keptDocument() const {
    const std::optional<PdfDocumentPtr>& kept = slot_.kept();
    return kept ? *kept : nullptr;
}

}  // namespace notes
