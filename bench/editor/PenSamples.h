#pragma once

// Stylus samples at page points, made as the page surface hands them to the editor, and
// fed to the editor's page-level handlers.

#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"

#include "corvelle_ui/input/PointerEvent.h"

#include <QPointF>
#include <QWidget>

#include <cmath>

namespace bench_support {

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

// Down, move or up, as the page surface calls them.
inline void feedEditor(notes::EditorScreenState& editor, series::PointerEvent e) {
    const double width = editor.canvas()->layout().laidOutWidth;
    if (e.isDown())
        editor.down(e, width);
    else if (e.isMove())
        editor.move(e, width);
    else
        editor.up(e);
}

}  // namespace bench_support
