#pragma once

#include "model/Ink.h"
#include "model/JsonMap.h"
#include "model/NotePage.h"
#include "model/NoteText.h"
#include "ink/TextMeasurer.h"

#include <QTransform>

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QObject;
class QPainter;

namespace notes {

class LiveInkCache;

// Decoded images of photo objects, in the order they are drawn.
using PhotoMap = QList<std::pair<NoteTextPtr, QImage>>;

// Paints a chart object's data in its box (canvas already clipped and moved to the box).
// The charts live above the ink layer, which therefore only holds the call: until a
// chart painter is installed, charts draw nothing. The painter is called from every
// thread that paints pages, so it must be safe to call from several at once; it may be
// installed or replaced while pages are painted.
// Page objects drawn one at a time (the editor's object boxes).
// The object's box in its own unrotated frame: from the box's top-left corner in page
// units, to the page.
QTransform noteObjectLocalTransform(const NoteText& object);
// Where a text's layout stands in that frame: the content rectangle (the box less its
// text insets), the layout's wrapping width and the transform from layout coordinates
// (quarter turns applied).
QRectF noteTextContentRect(const NoteText& object);
double noteTextLayoutWidth(const NoteText& object);
QTransform noteTextLayoutTransform(const NoteText& object);
// The object's styled text laid out as the painter draws it, with a composing text (the
// layout and extent only: no spans).
StyledTextLayout layOutNoteText(const NoteText& object, const TextPreedit& preedit = {});
// The content of an object (sticky paper, chart, shape or text, no photo) in its own
// frame: the painter is already moved and turned to the box's top-left corner.
void paintNoteObjectContent(QPainter& canvas, const NoteText& object, const TextPreedit& preedit = {});

using NoteChartPaint = std::function<void(QPainter& canvas, const JsonMap& chart, quint32 color, QSizeF size)>;
void setNoteChartPainter(NoteChartPaint paint);

// The named values of a page painter, with their defaults (designated members in this
// order). All are fixed once the painter is built.
struct InkPainterOptions {
    // Committed strokes replay recorded pictures of the shared stroke cache.
    bool cacheStrokes = true;
    // Clip to the page rectangle before anything is drawn.
    bool clipToPage = false;
    // Only memorisation covers; the only mode in which hitTest answers.
    bool coverOnly = false;
    bool drawInk = true;
    // The paper pattern (only for a page without background image or PDF page).
    bool drawPaper = true;
    // A cover pass after everything else.
    bool includeCovers = true;
    // Objects and strokes interleaved in paint order, batched (with showTexts and
    // drawInk, and not with coverOnly).
    bool layered = true;
    // The stroke being written, not yet in the page.
    InkPtr live{};
    // Paints the live stroke where the unlayered path draws it (a smoothed stroke that is
    // not a cover); owned by the caller, which keeps it alive while the painter paints.
    LiveInkCache* liveCache = nullptr;
    PhotoMap photos{};
    // An object whose changed() notifications repaint the painter's view without
    // rebuilding the painter (connected by the view).
    QPointer<QObject> repaint{};
    // Outlined on top, page coordinates.
    std::optional<QRectF> selection{};
    // Page objects, with the strokes in a pass above them.
    bool showTexts = true;
    // The part of the page mapped onto the painted size; none: the whole page.
    std::optional<QRectF> viewport{};
};

// The one painter of a page's content: paper pattern, photos, page objects, strokes in
// the look of their pen, memorisation covers, the stroke being written and a selection
// frame. Its switches leave parts out so that a view can stack several (paper only,
// cached ink, the live stroke, covers). It never changes the page. Painters may paint in
// several threads at once (the UI thread and workers), each a page that no other thread
// paints or changes meanwhile: the caches behind them are per thread or locked.
class InkPainter {
public:
    explicit InkPainter(std::shared_ptr<const NotePage> page, InkPainterOptions options = {});
    virtual ~InkPainter();
    InkPainter(const InkPainter&) = delete;
    InkPainter& operator=(const InkPainter&) = delete;

    const NotePage& page() const { return *page_; }
    const std::shared_ptr<const NotePage>& pagePtr() const { return page_; }
    const InkPainterOptions& options() const { return options_; }
    // The size of the last paint, none before the first.
    std::optional<QSizeF> lastSize() const { return lastSize_; }

    // Paints onto the canvas, the viewport (or the page) filling `size`.
    virtual void paint(QPainter& canvas, QSizeF size);

    // A cover painter answers whether the position (in the last painted size) lies on a
    // cover stroke (false before the first paint); any other painter has no opinion.
    std::optional<bool> hitTest(QPointF position) const;

protected:
    std::shared_ptr<const NotePage> page_;
    InkPainterOptions options_;
    std::optional<QSizeF> lastSize_;
};

// The polyline of an "outline:" stroke (not closed), kept per thread, stroke and
// revision. The stroke must have at least one point.
QPainterPath outlinePath(const InkPtr& ink);

}  // namespace notes
