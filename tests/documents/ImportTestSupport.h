#pragma once

// Helpers of the import tests: waiting for a future's failure, and pictures whose header
// claims a size their bytes do not hold.

#include "DocumentTestSupport.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFuture>
#include <QImage>
#include <QImageWriter>
#include <QTransform>

#include <zlib.h>

namespace doctest {

// The message of the error a future ends with (as formatErrorOf words it), after running
// the event loop until it has finished.
template <typename T>
QString failureText(QFuture<T> future, int timeoutMs = 10000) {
    if (!testing_support::waitUntil([&] { return future.isFinished(); }, timeoutMs))
        return QStringLiteral("<did not finish>");
    return formatErrorOf([&] { future.waitForFinished(); });
}

// A JPEG of the image whose stored pixels are turned a quarter, with the orientation that
// turns them back recorded in its header.
inline QByteArray quarterTurnedJpeg(const QImage& upright) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    writer.write(upright.transformed(QTransform().rotate(-90)));
    return out;
}

// A small real PNG whose header is rewritten, with a checksum that holds, to claim width x
// height pixels: readers believe it until they run out of pixel data.
inline QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray png = encodeImage(4, 4, "PNG");
    const auto bigEndian = [&png](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(value >> (24 - 8 * i));
    };
    bigEndian(16, width);
    bigEndian(20, height);
    // The CRC of the IHDR chunk covers its type and its 13 bytes of data.
    bigEndian(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)));
    return png;
}

}  // namespace doctest
