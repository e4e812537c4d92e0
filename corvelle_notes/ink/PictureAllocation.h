#pragma once

#include <cstdint>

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

}  // namespace notes
