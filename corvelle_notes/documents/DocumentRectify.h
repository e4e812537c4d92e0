#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>

namespace notes {

// The message of a document correction: the photo's bytes, the four corners of the sheet
// on the upright photo (top-left, top-right, bottom-right, bottom-left; each [x, y]
// normalised to 0..1, y downwards) and whether to stretch brightness and contrast.
struct DocumentRectifyMessage {
    QByteArray bytes;
    QList<QList<double>> corners;
    bool enhance = true;
};

// The longer side of a corrected sheet, in pixels, at most.
inline constexpr int kRectifiedMaxSide = 2400;
// Photos above this many pixels are refused before decoding.
inline constexpr qint64 kRectifyMaxSourcePixels = 40'000'000;

// Maps the quadrilateral of the corners on the upright photo onto an upright rectangle
// (perspective correction with bilinear samples), as large as its longer measured edges
// but at most 2400 pixels on the longer side; optionally enhances it; and gives a baseline
// JPEG of quality 95. Pure. Fails with a FormatError: "画像を読み込めません" (photo
// unreadable or above 40,000,000 pixels, refused from its header before its pixels are
// decoded), "四隅を確認してください" (not 4 corners of two numbers within 0..1),
// "四隅が交差しています" (corners not clockwise and convex), "四隅を広げてください"
// (degenerate quadrilateral).
QByteArray rectifyDocument(const DocumentRectifyMessage& message);

// rectifyDocument in a background worker on a copy of the message.
QFuture<QByteArray> rectifyDocumentJob(DocumentRectifyMessage message);

// Stretches brightness and contrast of a photographed page for legible writing, in place:
// from a luma histogram of a sampling grid, the darkest percent goes to black (the black
// point at most 35) and the gain (1.0..1.65) brightens the paper; a dark photo (92 % of
// the samples below level 60) stays as it is. Alpha stays. Images that are not 32-bit RGB
// are converted to it first.
void enhanceDocument(QImage& image);

}  // namespace notes
