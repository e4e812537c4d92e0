#pragma once

// Pictures chosen for new pages and photo objects are brought to a size a page can carry
// before anything else sees them: what an image picker's "at most 2400 × 2400" does on
// platforms that have one. Also the bounded, upright decode for showing a photo on screen.

#include "documents/EngineError.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace notes {

// A picture that cannot be taken: unknown format, damaged header, too many pixels, or
// pixels that do not decode.
using PictureFitError = EngineError<struct PictureFitErrorTag>;

// Pictures above this many pixels (width × height from the header) are refused before
// any pixel is decoded.
inline constexpr qint64 kFittedPictureMaxSourcePixels = 40'000'000;
// The longest side of a fitted picture.
inline constexpr int kFittedPictureMaxSide = 2400;

// The picture's upright size from its header alone (the orientation recorded in it
// applied); throws PictureFitError for an unknown format, a damaged header or a size
// above kFittedPictureMaxSourcePixels.
QSize uprightPictureSize(const QByteArray& bytes);

// A picture within 2400 × 2400 keeps its bytes exactly. A larger one is decoded upright,
// scaled to fit 2400 × 2400 keeping its proportions, and encoded as JPEG (quality 90).
// Throws PictureFitError.
QByteArray fitPicture(const QByteArray& bytes);
// The same within `bound` (upright width × height), re-encoded at `quality` when larger.
QByteArray fitPicture(const QByteArray& bytes, QSize bound, int quality);

// The picture decoded upright, scaled down (never up) so that its longer side is at most
// maxSide; the decoder reads at that size, so a large photo never has its full pixels in
// memory. A null image for bytes that cannot be decoded or whose header is refused.
QImage decodeUprightPreview(const QByteArray& bytes, int maxSide = 2048);

}  // namespace notes
