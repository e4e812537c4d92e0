#pragma once

// The library's foreground colour: text, icons and outlines on the library's own
// surfaces (white in the dark theme, a deep blue-grey otherwise).

#include <QColor>

class QWidget;

namespace notes {

QColor libraryForeground(bool dark);
QColor libraryForeground(const QWidget* widget);

}  // namespace notes
