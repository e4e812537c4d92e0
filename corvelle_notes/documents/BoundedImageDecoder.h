#pragma once

#include <QByteArrayView>
#include <QImage>
#include <cstdint>

namespace notes {

// The one way to turn picture bytes from a document into pixels. The header is read
// first without decoding; a picture whose width × height exceeds maxPixels (or whose
// header cannot be read) gives a null image before any pixel memory is spent. Only
// the first frame is decoded.
QImage decodeBoundedImage(QByteArrayView bytes, int64_t maxPixels = 24'000'000);

// The most pixels a picture of a document may have, whatever its format.
inline constexpr int64_t kMaxPicturePixels = 24'000'000;

// Raises the image readers' allocation limit of the process (Qt 6.4 refuses any frame
// over 128 MiB) so that every picture within kMaxPicturePixels decodes in the widest
// format a reader gives (16-bit RGBA, 8 bytes a pixel); the pixel bound is ours, checked
// from the header before decoding. Call before making a reader; the first call sets it.
void allowPicturesWithinTheBound();

}  // namespace notes
