#pragma once

// What the page thumbnails ask the preview scheduler for, and when: the request side of
// the neighbouring-page preview of the editor's canvas (PagePreviewRequests) and of the
// notebook cover (PageCoverRequests). The views in design/ paint what these hold; these
// decide sizes, keys, debouncing, the stored library preview and the pause while ink
// input is busy.
//
// Everything runs on the UI thread.

#include "documents/PdfEngine.h"
#include "documents/PreviewScheduler.h"
#include "documents/RenderNotePage.h"
#include "model/LocalDateTime.h"
#include "model/Notebook.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace notes {

class InkActivity;
class Library;

// The longer side in pixels of a neighbouring page's picture: 128 x ceil(L x r x z / 128)
// clamped to 128 .. the cap (1792; with a background PDF 2560 at 300 dpi, 3584 at 450).
int pagePreviewTargetSize(double longerSide, double pixelRatio, double zoom, bool withPdf, int pdfDpi);

// The scheduler's keys of the thumbnails (serial identities, never addresses).
PreviewKey pagePreviewKey(const QString& pageId, qint64 revision, quint64 documentSerial, int size);
PreviewKey pageCoverKey(const QString& pageId, qint64 revision, quint64 pdfBytesIdentity);
PreviewKey pageCoverAlias(const QString& notebookId, int pageIndex, const QString& version);

// The render a thumbnail asks for; renderNotePage unless a test replaces it.
using ThumbnailRender = std::function<QFuture<QByteArray>(std::shared_ptr<const NotePage>, RenderNotePageOptions)>;

// Where thumbnails get their pictures and whether the user writes; the process's own
// unless a test gives others.
struct ThumbnailServices {
    PreviewScheduler* scheduler = nullptr;  // PreviewScheduler::shared()
    InkActivity* activity = nullptr;        // InkActivity::instance()
    ThumbnailRender render{};               // renderNotePage
    // Opens a background PDF for a cover render; openPdfDocumentWhenReady.
    std::function<QFuture<PdfDocumentPtr>(QByteArray)> openPdf{};
    static ThumbnailServices standard();
};

// The picture of a neighbouring page, at a size that follows the zoom in steps of 128.
class PagePreviewRequests : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        NotePagePtr page{};
        LocalDateTime updated{};
        PdfDocumentPtr document{};
        bool paused = false;
        double zoom = 1;
        int pdfDpi = 300;
    };

    explicit PagePreviewRequests(ThumbnailServices services = ThumbnailServices::standard(),
                                 QObject* parent = nullptr);
    ~PagePreviewRequests() override;

    // New inputs: another document or page forgets the picture; then a check is scheduled
    // unless nothing that matters changed.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    // The box the preview is laid out in: stores the target size and schedules a check
    // when it changed.
    void layout(double longerSide, double pixelRatio);
    // Whether the view is still shown (none: always).
    void setShown(std::function<bool()> shown) { shown_ = std::move(shown); }

    void schedule();
    void refresh();
    void activityChanged();

    int targetSize() const { return targetSize_; }
    int requestedSize() const { return requestedSize_; }
    std::optional<qint64> lastRevision() const { return lastRevision_; }
    // The bytes to show: the finished current request's, else the last bytes.
    std::optional<QByteArray> picture() const;
    bool timerPending() const { return timer_.isActive(); }
    // Requests made so far (tests).
    int requestCount() const { return requests_; }

Q_SIGNALS:
    void changed();

private:
    bool shown() const { return !shown_ || shown_(); }
    bool busy() const;

    ThumbnailServices services_;
    Inputs inputs_;
    std::function<bool()> shown_;
    std::optional<QFuture<QByteArray>> current_;
    std::optional<QByteArray> lastBytes_;
    std::optional<qint64> lastRevision_;
    int targetSize_ = 1536;
    int requestedSize_ = 0;
    int requests_ = 0;
    QTimer timer_;
    QMetaObject::Connection activityConnection_;
};

// The cover picture of a notebook page: debounced 350 ms, at most 720 px, from the stored
// library preview when the notebook is known only as a summary.
class PageCoverRequests : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 350;
    static constexpr int kMaxDimension = 720;

    PageCoverRequests(NotebookPtr notebook, Library* library, int pageIndex,
                      ThumbnailServices services = ThumbnailServices::standard(), QObject* parent = nullptr);
    ~PageCoverRequests() override;

    // Another notebook or page forgets the picture and seeds again; the same one only
    // checks again 350 ms later.
    void setInputs(NotebookPtr notebook, Library* library, int pageIndex);
    void setShown(std::function<bool()> shown) { shown_ = std::move(shown); }

    void seed();
    void schedule();
    void refresh();
    void activityChanged();
    PreviewKey cacheAlias() const;

    const NotebookPtr& notebook() const { return notebook_; }
    int pageIndex() const { return pageIndex_; }
    // The bytes to show (the current request's when it has them), and the failure of the
    // current request when it failed with anything but PreviewNotNeeded.
    std::optional<QByteArray> picture() const;
    bool failed() const;
    bool loading() const { return loading_; }
    bool timerPending() const { return timer_.isActive(); }
    std::optional<PreviewKey> currentKey() const { return currentKey_; }

Q_SIGNALS:
    void changed();

private:
    bool shown() const { return !shown_ || shown_(); }
    bool busy() const;
    QString version() const;
    void render();

    ThumbnailServices services_;
    NotebookPtr notebook_;
    Library* library_ = nullptr;
    int pageIndex_ = 0;
    std::function<bool()> shown_;
    std::optional<QFuture<QByteArray>> current_;
    std::optional<QByteArray> bytes_;
    std::optional<PreviewKey> currentKey_;
    std::exception_ptr failure_;
    bool loading_ = false;
    int serial_ = 0;  // bumped on every change of notebook or page
    QTimer timer_;
    QMetaObject::Connection activityConnection_;
};

}  // namespace notes
