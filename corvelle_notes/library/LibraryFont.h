#pragma once

// The library's text sizes are given in pixels: a font of the widget's family at that
// size and weight.

#include <QFont>

namespace notes {

QFont libraryFont(const QFont& base, double pixels, QFont::Weight weight = QFont::Normal);

}  // namespace notes
