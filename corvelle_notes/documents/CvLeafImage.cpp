// The picture rule of cvleaf documents: page pictures, photos and the thumbnail.

#include "documents/CvLeafCodec.h"
#include "documents/DocumentErrors.h"
#include "documents/PictureHeader.h"

namespace notes {

void CvLeafCodec::checkImage(QByteArrayView bytes, bool thumbnail) {
    const qsizetype maxBytes = thumbnail ? kMaxThumbnailBytes : 20 * 1024 * 1024;
    const int64_t maxPixels = thumbnail ? 1024 * 1024 : 24'000'000;
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        failFormat("画像サイズが範囲外です。");

    std::optional<PictureHeader> picture;
    try {
        picture = readPictureHeader(bytes);
    } catch (const PictureHeaderDamaged&) {
        failFormat("画像が破損しています。");
    }
    // Each side is bounded before the product, so the product cannot overflow.
    if (!picture || !picture->complete || picture->width <= 0 || picture->height <= 0 ||
        picture->width > maxPixels || picture->height > maxPixels ||
        picture->width * picture->height > maxPixels || picture->frames > 1)
        failFormat("画像の画素数または形式が未対応です。");
    if (thumbnail && picture->format != PictureFormat::Png)
        failFormat("サムネイルはPNGが必要です。");
}

}  // namespace notes
