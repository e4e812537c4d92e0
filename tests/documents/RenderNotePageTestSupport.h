#pragma once

// Helpers of the page rendering tests: waiting for the engine's futures, and pictures of
// one colour.

#include "support/TestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QImage>
#include <gtest/gtest.h>

namespace doctest {

// Runs the event loop until the future has finished, then delivers what its continuations
// posted; gives the future back for its result or failure.
template <typename T>
QFuture<T> settle(QFuture<T> future) {
    EXPECT_TRUE(testing_support::waitUntil([&] { return future.isFinished(); }));
    testing_support::drainPostedEvents();
    return future;
}

inline QByteArray solidPng(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace doctest
