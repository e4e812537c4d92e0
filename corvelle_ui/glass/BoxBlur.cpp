/*
 * Approximates a Gaussian with up to three box filters per axis. boxWidths turns sigma into odd
 * widths, and blurInPlace picks one or four byte channels for blurChannels, which runs the
 * horizontal passes row by row and then the vertical ones. Both slide a running sum, so a step
 * costs the same at any width. blurredSmall shrinks the image first and blurs with what is left of
 * sigma.
 */
#include "corvelle_ui/glass/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace series::BoxBlur {

// For sigma 3.2, ideal is about 6.48, lower becomes 5 and upper 7; m is 0.88 and rounds to 1,
// giving 5, 7, 7. Their variances (w² - 1) / 12 are 2, 4 and 4, so 10 against the wanted 10.24.
std::array<int, 3> boxWidths(double sigma) {
    std::array<int, 3> widths{1, 1, 1};
    if (!(sigma > 0) || !std::isfinite(sigma))
        return widths;
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // An even width has no centre sample and would shift the image by half a pixel, so 6 becomes
    // 5.
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    // How many passes take the lower width so that the variances add up to sigma².
    const double m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) /
                     (-4.0 * lower - 4.0);
    const int lowerCount = std::clamp(static_cast<int>(std::lround(m)), 0, n);
    for (int i = 0; i < n; ++i)
        widths[static_cast<size_t>(i)] = i < lowerCount ? lower : upper;
    return widths;
}

int downscaleFactor(double sigma) {
    if (sigma >= 24)
        return 8;
    if (sigma >= 12)
        return 4;
    if (sigma >= 7.5)
        return 3;
    if (sigma > 3)
        return 2;
    return 1;
}

namespace {

// One box pass along a line of `count` samples, `channels` interleaved bytes each, the
// samples `stride` bytes apart. Edge samples repeat.
struct LinePass {
    int radius;
    uint32_t reciprocal;  // 2^24 / width

    explicit LinePass(int width)
        : radius((width - 1) / 2), reciprocal(static_cast<uint32_t>((1u << 24) / width)) {}
};

// in and out must not overlap: sub still reads samples up to r behind the one being written.
template <int Channels>
void boxLine(const uint8_t* in, uint8_t* out, int count, int stride, const LinePass& pass) {
    const int r = pass.radius;
    const int last = count - 1;
    uint32_t sum[Channels];
    for (int c = 0; c < Channels; ++c) {
        // The window around sample 0 reaches r samples past the edge; these repeat sample 0, which
        // with the sample itself makes r + 1 copies.
        uint32_t s = static_cast<uint32_t>(r + 1) * in[c];
        for (int j = 1; j <= r; ++j)
            s += in[std::min(j, last) * stride + c];
        sum[c] = s;
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t* add = in + std::min(i + r + 1, last) * stride;
        const uint8_t* sub = in + std::max(i - r, 0) * stride;
        uint8_t* o = out + i * stride;
        for (int c = 0; c < Channels; ++c) {
            // Adding 2^23, half the divisor, rounds to nearest. A flat 255 under width 5 gives
            // 1275 * 3355443 and still comes back as 255, although the reciprocal was cut down.
            o[c] = static_cast<uint8_t>((static_cast<uint64_t>(sum[c]) * pass.reciprocal + (1u << 23)) >> 24);
            sum[c] += add[c];
            sum[c] -= sub[c];
        }
    }
}

// Vertical pass over all columns at once, row by row, so that memory is read in order.
template <int Channels>
void boxColumns(const uint8_t* in, uint8_t* out, int width, int height, qsizetype bpl,
                const LinePass& pass, std::vector<uint32_t>& sums) {
    const int r = pass.radius;
    const int last = height - 1;
    const int rowBytes = width * Channels;
    sums.assign(static_cast<size_t>(rowBytes), 0);
    for (int x = 0; x < rowBytes; ++x)
        sums[static_cast<size_t>(x)] = static_cast<uint32_t>(r + 1) * in[x];
    for (int j = 1; j <= r; ++j) {
        const uint8_t* row = in + std::min(j, last) * bpl;
        for (int x = 0; x < rowBytes; ++x)
            sums[static_cast<size_t>(x)] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* add = in + std::min(y + r + 1, last) * bpl;
        const uint8_t* sub = in + std::max(y - r, 0) * bpl;
        uint8_t* o = out + y * bpl;
        for (int x = 0; x < rowBytes; ++x) {
            uint32_t& s = sums[static_cast<size_t>(x)];
            o[x] = static_cast<uint8_t>((static_cast<uint64_t>(s) * pass.reciprocal + (1u << 23)) >> 24);
            s += add[x];
            s -= sub[x];
        }
    }
}

template <int Channels>
void blurChannels(QImage& image, const std::array<int, 3>& widths) {
    const int w = image.width();
    const int h = image.height();
    const qsizetype bpl = image.bytesPerLine();
    uint8_t* bits = image.bits();
    std::vector<uint8_t> line(static_cast<size_t>(w) * Channels);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bits + y * bpl;
        for (int width : widths) {
            if (width <= 1)
                continue;
            boxLine<Channels>(row, line.data(), w, Channels, LinePass(width));
            std::copy(line.begin(), line.end(), row);
        }
    }
    // It has the image's bytes per line, so one row offset fits both buffers as they swap roles.
    std::vector<uint8_t> scratch(static_cast<size_t>(bpl) * h);
    std::vector<uint32_t> sums;
    uint8_t* from = bits;
    uint8_t* to = scratch.data();
    for (int width : widths) {
        if (width <= 1)
            continue;
        boxColumns<Channels>(from, to, w, h, bpl, LinePass(width), sums);
        std::swap(from, to);
    }
    // After one or three passes the result lies in scratch and must be copied back; after two, or
    // none, it is already in the image.
    if (from != bits)
        std::copy(from, from + bpl * h, bits);
}

}  // namespace

void blurInPlace(QImage& image, double sigma) {
    if (image.isNull() || !(sigma > 0))
        return;
    // Premultiplied channels can be averaged separately without the colour of transparent pixels
    // bleeding in. The caller's image keeps the new format.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_Alpha8)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const std::array<int, 3> widths = boxWidths(sigma);
    if (image.format() == QImage::Format_Alpha8)
        blurChannels<1>(image, widths);
    else
        blurChannels<4>(image, widths);
}

QImage blurred(const QImage& image, double sigma) {
    QImage copy = image.copy();
    blurInPlace(copy, sigma);
    return copy;
}

QImage blurredSmall(const QImage& image, double sigma, int* factor) {
    const int d = downscaleFactor(sigma);
    if (factor)
        *factor = d;
    if (d == 1)
        return blurred(image, sigma);
    // Rounds up, so 100 px at factor 8 become 13 and a thin image never shrinks to nothing.
    const QSize small((image.width() + d - 1) / d, (image.height() + d - 1) / d);
    QImage reduced = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Averaging d pixels already spreads by (d² - 1) / 12 in source pixels.
    const double spread = (double(d) * d - 1.0) / 12.0;
    // Variances add, so the spread is subtracted before converting to small pixels: sigma 30 at
    // factor 8 leaves sqrt(900 - 5.25) / 8, about 3.74.
    const double residual = std::sqrt(std::max(0.0, sigma * sigma - spread)) / d;
    blurInPlace(reduced, residual);
    return reduced;
}

}  // namespace series::BoxBlur
