#pragma once

// The media of a subtree: the size the content lays itself out for, the
// safe-area padding, the insets that the keyboard takes away, the text scale and the
// device pixel ratio. The root host carries one that follows its own size; workspace
// panes carry their own with the pane size.

#include "corvelle_ui/context/ScopeValue.h"

#include <QMarginsF>
#include <QSizeF>

namespace series {

struct SeriesMedia {
    QSizeF size;            // logical pixels; NaN when unknown
    QMarginsF padding;      // safe-area padding (parts the system covers)
    QMarginsF viewInsets;   // parts taken away by the keyboard
    QMarginsF viewPadding;  // padding regardless of insets
    double textScale = 1;
    double devicePixelRatio = 1;

    bool operator==(const SeriesMedia&) const = default;

    // The nearest carried media; without one, the size of the widget's window, no
    // padding, text scale 1 and the widget's device pixel ratio.
    static SeriesMedia of(const QWidget* widget);

    // Makes `host` carry media that follows its size and device pixel ratio (padding,
    // insets and text scale stay as given in `initial`). Returns the carried value.
    static ScopeValue<SeriesMedia>* track(QWidget* host);
    static ScopeValue<SeriesMedia>* track(QWidget* host, const SeriesMedia& initial);
};

// Phone layout: the shortest side of the size is below 600 logical pixels. A size
// with a side that is not a number counts as wide.
bool notesPhone(QSizeF size);
bool notesPhone(const QWidget* context);

}  // namespace series
