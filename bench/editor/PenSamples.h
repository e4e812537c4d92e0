#pragma once

// Stylus samples at page points, made as the page surface hands them to the editor, and
// fed to the editor's page-level handlers.

#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "editor/PointerRouter.h"

#include "corvelle_ui/input/PointerEvent.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointF>
#include <QRegion>
#include <benchmark/benchmark.h>
#include <QWidget>

#include <cmath>

namespace bench_support {

// What the next frame does: the canvas paints the region its nodes marked dirty into
// `screen`. Answers the logical pixels painted.
inline qint64 repaintDirty(notes::PageCanvas* canvas, QImage& screen) {
    QRegion dirty;
    for (const QRect& rect : canvas->recordedUpdates())
        dirty += rect;
    canvas->clearRecordedUpdates();
    if (dirty.isEmpty())
        return 0;
    qint64 area = 0;
    for (const QRect& rect : dirty)
        area += qint64(rect.width()) * rect.height();
    canvas->render(&screen, dirty.boundingRect().topLeft(), dirty);
    benchmark::DoNotOptimize(screen.constBits());
    return area;
}

// Puts the page's strokes back as they were before the round (no undo entry left), so
// every round writes on the same page; the canvas then paints what it marked dirty.
inline void restorePage(notes::EditorScreenState& editor, notes::PageCanvas* canvas, QImage& screen,
                        const QList<notes::InkPtr>& ink) {
    editor.setState([&] {
        editor.page()->ink = ink;
        editor.undoHistory().clear();
    });
    canvas->clearRecordedUpdates();
    canvas->render(&screen);
}

// A sample of `pointer` at a page point of the canvas's current page; the pressure swings
// with the sample's number.
inline series::PointerEvent penSample(notes::PageCanvas* canvas, QWidget* window, qint64 pointer,
                                      series::PointerPhase phase, QPointF pagePoint, qint64 timestamp,
                                      int number) {
    series::PointerEvent e;
    e.pointer = pointer;
    e.kind = series::PointerKind::Stylus;
    e.phase = phase;
    const notes::CanvasLayout& layout = canvas->layout();
    e.position = pagePoint * layout.pageScale;
    const QPointF onCanvas = canvas->viewTransform().map(layout.pageBox.topLeft() + e.position);
    e.windowPosition = canvas->mapTo(window, onCanvas);
    e.screenPosition = e.windowPosition;
    e.timestamp = timestamp;
    e.pressure = 0.5 + 0.3 * std::sin(number * 0.1);
    e.pressureMin = 0;
    e.pressureMax = 1;
    e.target = canvas;
    return e;
}

// A pen event handed to the editor as the canvas hands it: once, with its page part. What
// a pen-down or lift sets off runs after it, as the event loop runs it before the next
// sample comes.
inline void feedEditor(notes::EditorScreenState& editor, series::PointerEvent e) {
    const notes::PageCanvasHandlers& handlers = editor.canvas()->handlers();
    notes::PagePointer page{e, editor.canvas()->layout().laidOutWidth};
    if (handlers.pointer)
        handlers.pointer(e, &page);
    if (e.phase != series::PointerPhase::Move)
        QCoreApplication::sendPostedEvents(&editor);
}

}  // namespace bench_support
