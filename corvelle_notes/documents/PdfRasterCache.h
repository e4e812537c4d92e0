#pragma once

#include "documents/ImageHandle.h"
#include "documents/PdfEngine.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>

#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <memory>

namespace notes {

// Rasterised PDF pages, bounded in bytes (4 per pixel) and entries with least-recently-
// used eviction, one entry per (document, page) whatever its size. Callers asking for the
// same page at the same size share one render, at most two renders run at a time, and a
// render that no caller wants any more when its turn comes is skipped. Documents are
// keyed by their serial, so a document opened after another is gone never sees the
// other's pixels. Images go out as clones that the receiver disposes. Everything runs on
// the UI thread.
class PdfRasterCache {
public:
    using Render = std::function<QFuture<ImageHandle>()>;
    using Wanted = std::function<bool()>;

    static constexpr qint64 kSharedMaxBytes = 67'108'864;
    static constexpr int kSharedMaxEntries = 16;
    static constexpr int kRenderSlots = 2;

    // The cache of the page surfaces' sharp renders (64 MiB, 16 entries), listening to
    // memory pressure from its creation on.
    static PdfRasterCache& shared();

    explicit PdfRasterCache(qint64 maxBytes = kSharedMaxBytes, int maxEntries = kSharedMaxEntries);
    ~PdfRasterCache();
    PdfRasterCache(const PdfRasterCache&) = delete;
    PdfRasterCache& operator=(const PdfRasterCache&) = delete;

    // An image of the page at least width x height: a clone of the entry when it is that
    // large, else the entry after a render at that size (which may be smaller than asked,
    // or none when the render gave nothing or was skipped). `render` is used only when no
    // render of the same size is under way; `wanted` tells whether this caller still
    // wants the result. A failing render reaches every caller that shares it.
    QFuture<ImageHandle> load(const PdfDocument& document, int page, int width, int height, Render render,
                              Wanted wanted);

    // A clone of the page's entry (which becomes the most recently used), or a null image.
    ImageHandle lookup(const PdfDocument& document, int page);

    // Drops every entry; renders under way throw their result away.
    void clear();
    void didHaveMemoryPressure() { clear(); }

    // Completes once the caller holds one of the two render slots; release gives it back.
    QFuture<void> acquire();
    void release();

    // State, for tests and measurements.
    qint64 maxBytes() const;
    int maxEntries() const;
    qsizetype entryCount() const;
    qint64 bytesHeld() const;
    int runningRenders() const;
    qsizetype waitingForSlot() const;
    qint64 generation() const;
    qsizetype rendersInFlight() const;
    // The cached size of the page's entry, without touching its recency.
    QSize cachedSize(const PdfDocument& document, int page) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace notes
