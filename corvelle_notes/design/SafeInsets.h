#pragma once

// The space to keep clear of the screen's system areas. Both functions compute from the
// metrics they are given; a desktop window has no cutouts and no gesture insets, so its
// metrics (from the media) carry none, while a phone's would.

#include "corvelle_ui/context/SeriesMedia.h"

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

class QWidget;

namespace notes {

struct SafeAreaMetrics {
    QSizeF size;                    // the screen's logical size
    QMarginsF padding;              // safe-area padding less what the keyboard takes
    QMarginsF viewPadding;          // safe-area padding regardless of the keyboard
    QMarginsF systemGestureInsets;  // edges the system's gestures own
    QList<QRectF> displayCutouts;   // bounds of the cutouts, screen coordinates

    // The media's size and paddings, with no gesture insets and no cutouts.
    static SafeAreaMetrics fromMedia(const series::SeriesMedia& media);
};

// On each side, the largest of the padding, the view padding and the gesture inset.
QMarginsF deviceSafeInsets(const SafeAreaMetrics& metrics);
QMarginsF deviceSafeInsets(const QWidget* context);

// The horizontal insets of a panel that runs the full height of a side: top and bottom
// 0; on the side whose view padding is the larger, that padding (equal paddings give 0
// on both sides); then raised to clear every cutout touching the left or right edge.
QMarginsF sidePanelInsets(const SafeAreaMetrics& metrics);
QMarginsF sidePanelInsets(const QWidget* context);

}  // namespace notes
