#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace notes {

enum class PictureFormat { Jpeg, Png, Gif, WebP, Tiff, Psd, OpenExr, Bmp, Pnm, Tga, Ico, Pvr };

// What a picture's header says, read without decoding any pixels.
struct PictureHeader {
    PictureFormat format = PictureFormat::Png;
    // False when the format was recognised but its header could not be read to the end
    // (the fields below are then unset).
    bool complete = false;
    int64_t width = 0;
    int64_t height = 0;
    int64_t frames = 0;
};

// The error readPictureHeader throws when a recognised header is damaged.
struct PictureHeaderDamaged {};

// Recognises JPEG, PNG, GIF, WebP, TIFF, PSD, OpenEXR, BMP, PNM, TGA, ICO and PVR from
// their first bytes, tried in that order, and reads width, height and frame count
// (animation frames, pages, icon images; an icon's sides are the largest its images'
// own headers give, whatever its directory says). Gives nothing for an unknown format; throws
// PictureHeaderDamaged when a recognised header contradicts itself.
std::optional<PictureHeader> readPictureHeader(QByteArrayView bytes);

}  // namespace notes
