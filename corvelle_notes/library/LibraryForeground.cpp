/*
 * Picks one of two fixed colours by theme brightness; the widget overload looks that brightness up
 * first.
 */
#include "library/LibraryForeground.h"

#include "corvelle_ui/context/SeriesTheme.h"

namespace notes {

QColor libraryForeground(bool dark) { return dark ? QColor(Qt::white) : QColor::fromRgba(0xFF3E5D83); }

QColor libraryForeground(const QWidget* widget) { return libraryForeground(series::SeriesTheme::isDark(widget)); }

}  // namespace notes
