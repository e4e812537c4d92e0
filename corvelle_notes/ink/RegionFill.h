#pragma once

#include <QByteArray>
#include <QException>
#include <QFuture>
#include <QString>
#include <optional>

namespace notes {

// The fill tool: the closed region of a rendered page around a tapped point, filled
// with a colour, as a small PNG placed in the page image.

// The filled region: a PNG of the region's bounding box with the fill colour where the
// region is and full transparency elsewhere, its top-left pixel in the page image and
// the size of the page image.
struct RegionFill {
    QByteArray png;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
};

// The message to the flood-fill worker: the page image's pixels as unpremultiplied
// RGBA bytes, rows top to bottom, its size, the seed pixel, the fill colour (ARGB) and
// the per-channel tolerance.
struct RegionFillRequest {
    QByteArray rgba;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    quint32 color = 0;
    int tolerance = 28;
};

// The worker's answer: the filled pixels (RGBA, width x height) and where the bounding
// box of the region lies in the page image.
struct RegionFillReply {
    QByteArray rgba;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The page image could not be decoded. Carries the sentence the editor shows.
class RegionFillError : public QException {
public:
    RegionFillError();

    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    void raise() const override { throw *this; }
    RegionFillError* clone() const override { return new RegionFillError(*this); }

private:
    QString message_;
    QByteArray utf8_;
};

// The largest page image the fill accepts, in pixels.
inline constexpr qint64 kMaxRegionFillPixels = 3'000'000;

// Flood-fills the 4-connected region of pixels whose four channels each differ from
// the seed pixel's by at most the tolerance. None for an empty or oversized image
// (more than 3,000,000 pixels) or pixel data of the wrong length. Pure: takes its
// message and returns its answer, so it runs in a background worker.
std::optional<RegionFillReply> floodRegion(const RegionFillRequest& request);

// The whole fill: decodes the page PNG (its first frame), fills the region around the
// point (fx, fy as fractions of the image's width and height) with the ARGB colour and
// encodes the result. None when the pixels cannot be read, the image is too large or
// the encoding fails; throws a RegionFillError when the PNG cannot be decoded. Pure
// (values in, values out), so it runs in a background worker.
std::optional<RegionFill> regionFill(const QByteArray& png, quint32 color, double fx, double fy);

// regionFill in a background worker: the calling thread only hands over the bytes, and
// decoding, filling and encoding all happen in the worker. The future fails with the
// RegionFillError when the PNG cannot be decoded; continue on the UI thread through
// whenDone.
QFuture<std::optional<RegionFill>> makeRegionFill(const QByteArray& png, quint32 color, double fx, double fy);

}  // namespace notes
