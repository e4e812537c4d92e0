#include "ink/PictureAllocation.h"

#include <QImageReader>

namespace notes {

void allowPicturesWithinTheBound() {
    static const bool raised = [] {
        constexpr int64_t widestPixelBytes = 8;
        constexpr int needed = int((kMaxPicturePixels * widestPixelBytes) >> 20) + 1;
        const int current = QImageReader::allocationLimit();
        if (current != 0 && current < needed)
            QImageReader::setAllocationLimit(needed);
        return true;
    }();
    Q_UNUSED(raised);
}

}  // namespace notes
