#include "ink/PictureAllocation.h"

#include <QImageReader>

#include <algorithm>
#include <mutex>

namespace notes {

void allowPicturesWithinTheBound(int64_t maxPixels) {
    // Checked at every call: whatever set the limit lower since is undone, and a higher
    // limit is kept.
    constexpr int64_t widestPixelBytes = 8;
    const int needed = int((std::max<int64_t>(maxPixels, 0) * widestPixelBytes) >> 20) + 1;
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    const int current = QImageReader::allocationLimit();
    if (current != 0 && current < needed)
        QImageReader::setAllocationLimit(needed);
}

}  // namespace notes
