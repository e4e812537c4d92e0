#pragma once

#include <cstdint>

class QImageReader;

namespace notes {

// The most pixels a picture of a document may have, whatever its format.
inline constexpr int64_t kMaxPicturePixels = 24'000'000;

// Raises the image readers' allocation limit of the process (Qt refuses any frame over
// 128 MiB unless told otherwise) so that every picture of at most maxPixels decodes in
// the widest format a reader gives (16-bit RGBA, 8 bytes a pixel); the pixel bound is the
// caller's, checked from the header before decoding. Call before making a reader: each
// call raises the limit again if something lowered it, and never lowers it. Every place
// that decodes picture bytes goes through it, so that a picture that one part of the
// program reads, every other part reads too.
void allowPicturesWithinTheBound(int64_t maxPixels = kMaxPicturePixels);

// Whether the frame the reader is about to decode takes at most `megabytes` of pixels,
// judged from its header (size and pixel format) as the readers' allocation limit judges
// a frame, and for JPEG at the reduced size it decodes to when a scaled size is set. A
// reader whose header gives no size is left to the decoder. The allocation limit belongs
// to the whole process (QImageReader::setAllocationLimit is static, whichever reader it
// is called on), so a reader with a bound of its own checks it here instead of lowering
// the limit for every other part of the program.
bool pictureFitsIn(QImageReader& reader, int megabytes);

}  // namespace notes
