#pragma once

#include "documents/IdleResourceSlot.h"
#include "documents/PdfEngine.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

namespace notes {

// Keeps the last PDF document given back open for 45 s, so that closing and opening the
// same notebook again (or a second pane on it) does not parse its PDF again. A document
// is found again only through the very byte buffer the notebook holds, not a copy. The
// kept document is let go when the application is suspended or quits and on memory
// pressure. Everything runs on the UI thread.
class PdfDocumentReuse : public QObject {
    Q_OBJECT
public:
    using Opener = std::function<QFuture<PdfDocumentPtr>(QByteArray bytes)>;

    // The one instance of the process, opening through the PDF engine.
    static PdfDocumentReuse& instance();

    // A separate instance opening through `opener` (the engine when empty), for tests.
    explicit PdfDocumentReuse(Opener opener = {}, QObject* parent = nullptr);
    ~PdfDocumentReuse() override;

    // The kept document when `bytes` is the buffer it was opened from, else a document
    // opened anew. A failure to open reaches the caller and changes nothing here.
    QFuture<PdfDocumentPtr> open(const QByteArray& bytes);

    // Gives a document back. One opened here waits in the slot for an open with the same
    // buffer (the one waiting before is disposed); one opened elsewhere, or from a buffer
    // over 64 MiB, is disposed at once. A document that is already disposed, or that
    // already waits in the slot, is left as it is.
    void release(const PdfDocumentPtr& document);

    // Suspension of the application clears the slot; other states do nothing.
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // The application quits: clears the slot.
    void didDetach();
    void didHaveMemoryPressure();

    // The document waiting in the slot, for tests.
    PdfDocumentPtr keptDocument() const;
    bool isRegistered() const { return registered_; }

private:
    struct Opened {
        std::weak_ptr<PdfDocument> document;
        QByteArray bytes;
    };

    void registerNotifications();
    void record(const PdfDocumentPtr& document, const QByteArray& bytes);
    void forgetGone();

    Opener opener_;
    // Documents opened here, by serial, with the buffer each came from. An entry keeps
    // only the buffer alive; entries of documents that are gone are dropped.
    QHash<quint64, Opened> opened_;
    IdleResourceSlot<PdfDocumentPtr> slot_;
    bool registered_ = false;
};

}  // namespace notes
