#pragma once

// Helpers of the import tests: waiting for a future's failure, and pictures whose header
// claims a size their bytes do not hold.

#include "DocumentTestSupport.h"
#include "support/TestSupport.h"

#include <QFuture>

namespace doctest {

// The message of the error a future ends with (as formatErrorOf words it), after running
// the event loop until it has finished.
template <typename T>
QString failureText(QFuture<T> future) {
    if (!testing_support::waitUntil([&] { return future.isFinished(); }))
        return QStringLiteral("<did not finish>");
    return formatErrorOf([&] { future.waitForFinished(); });
}

// A small real PNG whose header is rewritten to claim width x height pixels.
inline QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray png = encodeImage(4, 4, "PNG");
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    return png;
}

}  // namespace doctest
