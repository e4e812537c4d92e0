/*
 * Compares two images pixel by pixel and explains a mismatch in the test's failure message. The
 * golden comparison hands the same check to matchesGolden() as its comparison function, so both
 * entry points apply one rule.
 */
#include "corvelle_ui/support/ImageCompare.h"

#include "support/GoldenImage.h"

#include <algorithm>
#include <cstdlib>

namespace testing_support {

::testing::AssertionResult imagesAgree(const QImage& actual, const QImage& expected, ImageTolerance tolerance) {
    // This has to come first, because the loops below use the first image's size to index both.
    // Two null images have equal sizes and no pixels, so they agree.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ: " << actual.width() << "x" << actual.height()
                                             << " against " << expected.width() << "x" << expected.height();
    // Both images need the same 32-bit layout before their scan lines can be read as QRgb.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    int worst = 0;
    // A negative x means that no pixel over the tolerance has been found yet.
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pe = reinterpret_cast<const QRgb*>(e.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // A pixel's difference is that of its worst channel, not the sum.
            const int d = std::max({std::abs(qRed(pa[x]) - qRed(pe[x])), std::abs(qGreen(pa[x]) - qGreen(pe[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pe[x])), std::abs(qAlpha(pa[x]) - qAlpha(pe[x]))});
            if (d == 0)
                continue;
            worst = std::max(worst, d);
            // With a channel tolerance of 2, values 100 and 102 pass but 100 and 103 count. A
            // difference within the tolerance still raises the worst value but does not count as a
            // differing pixel.
            if (d > tolerance.channel) {
                if (first.x() < 0)
                    first = QPoint(x, y);
                ++differing;
            }
        }
    }
    if (differing > tolerance.pixels)
        return ::testing::AssertionFailure() << differing << " pixels differ by more than " << tolerance.channel
                                             << " (largest difference " << worst << "), the first at (" << first.x()
                                             << ", " << first.y() << "): " << std::hex << a.pixel(first) << " against "
                                             << e.pixel(first);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult matchesGoldenWithin(const QImage& rendered, const QString& goldenFolder,
                                              const QString& name, ImageTolerance tolerance) {
    return matchesGolden(rendered, goldenFolder, name, [tolerance](const QImage& r, const QImage& s) {
        return imagesAgree(r, s, tolerance);
    });
}

}  // namespace testing_support
