#pragma once

#include "ink/PictureAllocation.h"

#include <QByteArrayView>
#include <QImage>
#include <cstdint>

namespace notes {

// The one way to turn picture bytes from a document into pixels. The header is read
// first without decoding; a picture whose width × height exceeds maxPixels (or whose
// header cannot be read) gives a null image before any pixel memory is spent. Only
// the first frame is decoded.
QImage decodeBoundedImage(QByteArrayView bytes, int64_t maxPixels = 24'000'000);

}  // namespace notes
