#include "design/FolderDesignPainter.h"

namespace notes {

void FolderDesignPainter::paint(QPainter&, QSizeF) const {
    // "plain" has no pattern; every cover is drawn with it.
}

}  // namespace notes
