#pragma once

// Image comparison with a tolerance, for the UI kit's tests.

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

namespace testing_support {

// How far two images may differ: no channel of any pixel more than `channel`, and at
// most `pixels` pixels differing at all.
struct ImageTolerance {
    int channel = 2;
    int pixels = 0;
};

// Whether two images of the same size agree within the tolerance; the failure message
// names the first differing pixel and the count.
::testing::AssertionResult imagesAgree(const QImage& actual, const QImage& expected, ImageTolerance tolerance = {});

// Compares with the golden "<folder>/<name>.png" (tests/support/GoldenImage) within
// the tolerance.
::testing::AssertionResult matchesGoldenWithin(const QImage& rendered, const QString& goldenFolder,
                                              const QString& name, ImageTolerance tolerance = {});

}  // namespace testing_support
