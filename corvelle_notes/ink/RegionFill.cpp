/*
 * Turns a tapped point on a page picture into a small PNG of the filled region. regionFill decodes
 * the picture to plain RGBA bytes, turns the fractions into a seed pixel, passes a request to
 * floodRegion and encodes the reply. makeRegionFill runs that same chain on a worker thread. A
 * picture that cannot be decoded raises an exception, while other failures give an empty optional.
 * The request and reply are plain values, so the steps share no state.
 */
#include "ink/RegionFill.h"

#include "ink/PictureAllocation.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace notes {

// message_ is declared before utf8_ in the class, so it is ready when the bytes for what() are
// made from it.
RegionFillError::RegionFillError()
    : message_(QStringLiteral("塗りつぶしを作成できませんでした。もう一度お試しください。")),
      utf8_(message_.toUtf8()) {}

std::optional<RegionFillReply> floodRegion(const RegionFillRequest& request) {
    const int width = request.width;
    const int height = request.height;
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const qint64 pixels = qint64(width) * height;
    // The exact length check is what lets the loops below index the pixels without further tests,
    // and the pixel limit keeps every index within qint32.
    if (pixels > kMaxRegionFillPixels || request.rgba.size() != pixels * 4)
        return std::nullopt;

    // A fraction of 1 arrives as x equal to width, one past the last column, and is pulled back
    // here.
    const int seedX = std::clamp(request.x, 0, width - 1);
    const int seedY = std::clamp(request.y, 0, height - 1);
    const auto* rgba = reinterpret_cast<const uchar*>(request.rgba.constData());
    const qint64 seed = qint64(seedY) * width + seedX;
    const uchar* reference = rgba + seed * 4;
    const int tolerance = request.tolerance;
    // Each pixel is compared with the seed and not with its neighbour, so a slow gradient cannot
    // carry the fill far from the first colour. With a seed red of 100 and a tolerance of 28, reds
    // from 72 to 128 match.
    auto matches = [&](qint64 index) {
        const uchar* p = rgba + index * 4;
        return std::abs(int(p[0]) - int(reference[0])) <= tolerance &&
               std::abs(int(p[1]) - int(reference[1])) <= tolerance &&
               std::abs(int(p[2]) - int(reference[2])) <= tolerance &&
               std::abs(int(p[3]) - int(reference[3])) <= tolerance;
    };

    // One queue slot and one state byte per pixel; every pixel is queued at most once.
    enum : uchar { Unseen = 0, Queued = 1, Filled = 2 };
    std::vector<qint32> queue(static_cast<std::size_t>(pixels));
    std::vector<uchar> state(static_cast<std::size_t>(pixels), Unseen);
    std::size_t head = 0;
    std::size_t tail = 0;
    // The state is set when a pixel is queued, not when it is taken out. That keeps a pixel
    // reached from several sides from entering twice, and so tail from passing the end of the
    // queue.
    auto push = [&](qint64 index) {
        if (state[std::size_t(index)] != Unseen)
            return;
        state[std::size_t(index)] = Queued;
        queue[tail++] = qint32(index);
    };
    push(seed);
    // The bounding box starts as the seed pixel alone and grows with each filled pixel.
    int left = seedX, right = seedX, top = seedY, bottom = seedY;
    while (head < tail) {
        const qint64 index = queue[head++];
        if (!matches(index))
            continue;  // stays queued: never tested again
        state[std::size_t(index)] = Filled;
        // In an image 10 wide, index 23 is column 3 of row 2. The edge tests below matter because
        // index - 1 at column 0 would be the last pixel of the row above.
        const int x = int(index % width);
        const int y = int(index / width);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        if (x > 0)
            push(index - 1);
        if (x + 1 < width)
            push(index + 1);
        if (y > 0)
            push(index - width);
        if (y + 1 < height)
            push(index + width);
    }

    RegionFillReply reply;
    reply.x = left;
    reply.y = top;
    // The bounds are inclusive: columns 4 to 6 make a width of 3.
    reply.width = right - left + 1;
    reply.height = bottom - top + 1;
    // Zero bytes are transparent, so only the filled pixels need writing.
    reply.rgba = QByteArray(qsizetype(reply.width) * reply.height * 4, '\0');
    // Reorders ARGB into the byte order of the reply: 0x80FF0000 becomes FF 00 00 80.
    const uchar colour[4] = {uchar(request.color >> 16), uchar(request.color >> 8), uchar(request.color),
                             uchar(request.color >> 24)};
    auto* out = reinterpret_cast<uchar*>(reply.rgba.data());
    for (int y = top; y <= bottom; ++y) {
        const qint64 row = qint64(y) * width;
        uchar* line = out + qint64(y - top) * reply.width * 4;
        for (int x = left; x <= right; ++x) {
            // A pixel inside the box may have been tested and refused, and then its state is still
            // Queued; only Filled counts.
            if (state[std::size_t(row + x)] == Filled)
                std::memcpy(line + qint64(x - left) * 4, colour, 4);
        }
    }
    return reply;
}

namespace {

// The seed coordinate floor(size x fraction); the worker clamps it into the image. A
// fraction that is not a number counts as 0.
int seedCoordinate(int size, double fraction) {
    // For a size of 101, a fraction of 0.5 gives 50. The range is checked before the cast because
    // converting a double too large for int is undefined.
    const double at = std::floor(size * fraction);
    if (!(at >= 0))
        return 0;
    return at < size ? int(at) : size;
}

// The image's pixels as unpremultiplied RGBA bytes, rows top to bottom without padding;
// empty when they cannot be read.
QByteArray rgbaBytes(const QImage& decoded) {
    const QImage image = decoded.convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    QByteArray bytes(rowBytes * image.height(), Qt::Uninitialized);
    // Copying row by row keeps the result independent of the image's own row stride.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bytes.data() + rowBytes * y, image.constScanLine(y), std::size_t(rowBytes));
    return bytes;
}

std::optional<RegionFill> encodeReply(const std::optional<RegionFillReply>& reply, int sourceWidth,
                                      int sourceHeight) {
    if (!reply)
        return std::nullopt;
    // The image borrows the reply's bytes without copying them, so the reply has to stay alive
    // until the PNG is saved.
    const QImage image(reinterpret_cast<const uchar*>(reply->rgba.constData()), reply->width, reply->height,
                       qsizetype(reply->width) * 4, QImage::Format_RGBA8888);
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return RegionFill{png, reply->x, reply->y, reply->width, reply->height, sourceWidth, sourceHeight};
}

}  // namespace

std::optional<RegionFill> regionFill(const QByteArray& png, quint32 color, double fx, double fy) {
    RegionFillRequest request;
    {
        // This scope releases the reader and the decoded image before the fill allocates its queue
        // and state.
        QBuffer source;
        source.setData(png);
        source.open(QIODevice::ReadOnly);
        // Has to run before the reader is made, or the decoder may refuse a large frame.
        allowPicturesWithinTheBound();
        QImageReader reader(&source);
        // A picture larger than the fill takes is refused from its header, before decoding.
        const QSize size = reader.size();
        // A header without a valid size passes here; floodRegion checks the pixel count again
        // after decoding.
        if (size.isValid() && qint64(size.width()) * size.height() > kMaxRegionFillPixels)
            return std::nullopt;
        const QImage decoded = reader.read();  // the first frame
        if (decoded.isNull())
            throw RegionFillError();
        request.rgba = rgbaBytes(decoded);
        request.width = decoded.width();
        request.height = decoded.height();
    }
    if (request.rgba.isEmpty())
        return std::nullopt;
    request.x = seedCoordinate(request.width, fx);
    request.y = seedCoordinate(request.height, fy);
    request.color = color;
    return encodeReply(floodRegion(request), request.width, request.height);
}

QFuture<std::optional<RegionFill>> makeRegionFill(const QByteArray& png, quint32 color, double fx, double fy) {
    // The lambda holds its own QByteArray, which shares the bytes and keeps them alive after the
    // caller returns. An exception thrown in it is stored in the future and raised again when the
    // result is fetched.
    return QtConcurrent::run([png, color, fx, fy] { return regionFill(png, color, fx, fy); });
}

}  // namespace notes
