/*
 * Rounds the size to whole pixels, at least 1, because QFont rejects zero and below.
 */
#include "library/LibraryFont.h"

#include <algorithm>
#include <cmath>

namespace notes {

QFont libraryFont(const QFont& base, double pixels, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

}  // namespace notes
