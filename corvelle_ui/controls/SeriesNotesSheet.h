#pragma once

// The kit's own bottom sheet: the content on the kit's glass surface with top corners of
// radius 16, at most 640 wide, on the nearest navigator, over a transparent barrier.
// Tapping outside or dragging the sheet down dismisses it.

#include <QFuture>
#include <QVariant>

#include <functional>

class QWidget;

namespace series {

class SeriesRoute;

inline constexpr int kSeriesNotesSheetRadius = 16;
inline constexpr int kSeriesNotesSheetMaxWidth = 640;
inline constexpr int kSeriesNotesSheetEnterMs = 320;
inline constexpr int kSeriesNotesSheetExitMs = 240;

// The route, not pushed.
SeriesRoute* seriesNotesSheetRoute(QWidget* context, std::function<QWidget*()> builder);
// Pushes the sheet on the context's nearest navigator; the future ends with the value the
// sheet is popped with, or an invalid QVariant when it is dismissed.
QFuture<QVariant> showSeriesNotesSheet(QWidget* context, std::function<QWidget*()> builder);

}  // namespace series
