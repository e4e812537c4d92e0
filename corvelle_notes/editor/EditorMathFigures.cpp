// The editor's side of the AI math figures: the pen a figure is drawn in, the picture
// of the page it is about, and the new page inserted after that page and saved at once.

#include "editor/EditorFigures.h"
#include "editor/EditorScreenState.h"

#include "documents/RenderNotePage.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QPointer>

namespace notes {

namespace {

// Turns an expression into a figure request and hands it to EditorFigures::open with two
// callbacks: one that renders the source page and one that inserts the finished page. The
// insertion can run long after drawMath has returned, so it keeps a guarded editor pointer and the
// source's id and checks both again. It adds the page right after its source and forces a save,
// then either switches to the page or takes it out again and fails its future.
FigurePen penOf(quint32 color, const LineStyle& pattern, PenKind kind, double width, bool marker) {
    return FigurePen{.color = color, .linePattern = lineStyleName(pattern), .penStyle = penKindName(kind), .width = width,
                     .marker = marker};
}

}  // namespace

QFuture<bool> EditorScreenState::drawMath(const QString& expression, const DrawMathOptions& options) {
    if (!tools_.editing() || router_.contactPointer() || busy() || !mounted_ || !EditorFigures::available())
        return engine::readyFuture(false);
    NotePagePtr source = page();
    // A requested page that is no longer in the note leaves the source null, which ends in false
    // below. It does not fall back to the current page.
    if (options.sourcePageId) {
        const int at = pageIndexOf(*options.sourcePageId);
        source = at >= 0 ? note()->pages[at] : nullptr;
    }
    if (!source)
        return engine::readyFuture(false);

    FigureRequest request;
    request.expression = expression;
    request.existing = options.existing;
    if (isPenTool()) {
        request.pen = penOf(tools_.penColor(), tools_.linePattern(), tools_.penKind(), tools_.penWidth(), tools_.highlights());
    } else {
        // The pen used before this tool, value by value, else the current pen's.
        const LastPen before = tools_.lastPen().value_or(LastPen{});
        // A zero colour or a width not above zero counts as unset and falls back alone. The
        // pattern and kind fall back only when there is no last pen at all, and the marker flag is
        // then false.
        request.pen = penOf(before.color ? before.color : tools_.penColor(),
                            tools_.lastPen() ? before.linePattern : tools_.linePattern(),
                            tools_.lastPen() ? before.kind : tools_.penKind(), before.width > 0 ? before.width : tools_.penWidth(),
                            tools_.lastPen() && EditorTools::highlights(before.tool));
    }
    request.source = source;
    if (options.sourceCapture) {
        request.capture = options.sourceCapture;
    } else {
        // The capture holds the page and the PDF document themselves, so it does not need the
        // editor when it runs.
        const PdfDocumentPtr document = this->document().pdfDocument();
        request.capture = [source, document] {
            return renderNotePage(source, RenderNotePageOptions{.document = document, .maxDimension = 1000});
        };
    }
    QPointer<EditorScreenState> self(this);
    const QString sourceId = source->id;
    request.insert = [self, sourceId](NotePagePtr added) -> QFuture<void> {
        if (!self || !self->mounted_ || !self->tools().editing() || self->pageIndexOf(sourceId) < 0 || !added)
            return engine::failedFuture<void>(std::make_exception_ptr(StateError(QStringLiteral("page unavailable"))));
        const QString id = added->id;
        self->setState([&] {
            // With the source at 2 and page 4 shown, the new page goes in at 3 and the shown index
            // becomes 5. With page 2 itself shown, 3 is past it and the index stays.
            const int at = self->pageIndexOf(sourceId) + 1;
            self->note()->pages.insert(at, added);
            // The page shown stays the same page until the switch below.
            if (at <= self->document().index())
                self->document().setIndex(self->document().index() + 1);
        });
        self->saves_.markDirty(id);
        auto promise = engine::startedPromise<void>();
        engine::whenDone(self->persist(true), [self, id, promise](QFuture<void>) {
            if (!self) {
                promise->setException(std::make_exception_ptr(StateError(QStringLiteral("save"))));
                promise->finish();
                return;
            }
            // This save's own outcome: the page left the queue and no full save is owed.
            const bool saved = !self->saves_.saveQueue().contains(id) && !self->saves_.fullSavePending();
            // Looked up again by id, because pages may have moved while the save ran.
            const int at = self->pageIndexOf(id);
            if (saved && at >= 0) {
                if (self->mounted_ && self->isVisible())
                    self->changePage(at);
                promise->finish();
                return;
            }
            if (at >= 0)
                self->setState([&] {
                    self->note()->pages.removeAt(at);
                    if (at < self->document().index())
                        self->document().setIndex(self->document().index() - 1);
                });
            // Cleared even when the page has already gone from the note, so that no later save is
            // asked for an id that was given up.
            self->saves_.unmarkDirty(id);
            self->saves_.dequeue(id);
            promise->setException(std::make_exception_ptr(StateError(QStringLiteral("save"))));
            promise->finish();
        });
        return promise->future();
    };
    return EditorFigures::open(this, std::move(request));
}

}  // namespace notes
