/*
 * Measures the box blur against a Gaussian computed in double precision, using a step edge as
 * input. stepEdge builds the image, referenceStep the expected row, and sample reads one value per
 * pixel in either format, so the full-size and the downscaled test compare in the same way. The
 * remaining tests fix the downscale factors, the radius conversion and the handling of null, tiny,
 * unblurred and non-premultiplied images.
 */
#include "corvelle_ui/glass/BoxBlur.h"

#include <QImage>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace series;

namespace {

constexpr int kWidth = 480;
// In the middle, 240 px from each end. The widest reference kernel reaches 4 * 30 = 120 px, so the
// repeated ends stay flat and do not disturb the step.
constexpr int kEdge = 240;  // first lit pixel

// A step edge: dark on the left, lit from kEdge on, in every channel.
QImage stepEdge(QImage::Format format) {
    QImage image(kWidth, 3, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int v = x >= kEdge ? 255 : 0;
            // Alpha8 holds one byte per pixel; the other branch writes 32-bit pixels and so suits
            // 32-bit formats alone. With v at 0 or 255 in all channels the pixel is valid
            // premultiplied data.
            if (format == QImage::Format_Alpha8)
                image.scanLine(y)[x] = uchar(v);
            else
                reinterpret_cast<QRgb*>(image.scanLine(y))[x] = qRgba(v, v, v, v);
        }
    }
    return image;
}

// The step convolved with a sampled, normalised Gaussian; edges repeat.
std::vector<double> referenceStep(double sigma) {
    // Four sigmas to each side: sigma 3 gives radius 12 and 25 weights. What lies beyond is
    // negligible beside the tolerances used here.
    const int radius = int(std::ceil(4 * sigma));
    std::vector<double> kernel(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[size_t(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
    std::vector<double> out(kWidth);
    for (int x = 0; x < kWidth; ++x) {
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            const int at = std::clamp(x + i, 0, kWidth - 1);
            sum += kernel[size_t(i + radius)] * (at >= kEdge ? 255.0 : 0.0);
        }
        // Dividing by the summed weights normalises the kernel. For sigma 3 the two pixels at the
        // step, 239 and 240, come out near 111 and 144, symmetric about 127.5.
        out[size_t(x)] = sum / total;
    }
    return out;
}

// Alpha stands for the whole pixel, which is enough because stepEdge writes the same value to each
// channel.
int sample(const QImage& image, int x, int y) {
    if (image.format() == QImage::Format_Alpha8)
        return image.constScanLine(y)[x];
    return qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
}

struct StepCase {
    double sigma;
    double tolerance;  // of 255
};

class BoxBlurStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(BoxBlurStepTest, FullResolutionFollowsTheGaussianInBothFormats) {
    const auto [sigma, tolerance] = GetParam();
    const std::vector<double> reference = referenceStep(sigma);
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_Alpha8}) {
        const QImage out = BoxBlur::blurred(stepEdge(format), sigma);
        ASSERT_EQ(out.format(), format);
        // Keeps the largest error over the three rows; as the rows are equal, the vertical pass
        // must not alter them.
        double worst = 0;
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < kWidth; ++x)
                worst = std::max(worst, std::abs(sample(out, x, y) - reference[size_t(x)]));
        }
        EXPECT_LE(worst, tolerance) << "sigma " << sigma << " format " << format;
        if (format == QImage::Format_ARGB32_Premultiplied) {
            // The colour channels move with alpha, so the result stays premultiplied.
            const QRgb px = out.pixel(kEdge, 1);
            EXPECT_EQ(qRed(px), qAlpha(px));
            EXPECT_EQ(qBlue(px), qAlpha(px));
        }
    }
}

TEST_P(BoxBlurStepTest, DownscaledBlurFollowsTheGaussian) {
    const auto [sigma, tolerance] = GetParam();
    const std::vector<double> reference = referenceStep(sigma);
    int factor = 0;
    const QImage small = BoxBlur::blurredSmall(stepEdge(QImage::Format_ARGB32_Premultiplied), sigma, &factor);
    ASSERT_EQ(factor, BoxBlur::downscaleFactor(sigma));
    // Enlarged back to full width so that columns line up with the reference.
    const QImage out = small.scaled(kWidth, 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double worst = 0;
    // Away from the image ends, where the small image's last pixel is partly outside.
    for (int x = 2 * factor; x < kWidth - 2 * factor; ++x)
        worst = std::max(worst, std::abs(sample(out, x, 1) - reference[size_t(x)]));
    // Twice the full-size tolerance, as shrinking and smooth enlarging add errors of their own: 7
    // levels instead of 3.5.
    EXPECT_LE(worst, 2 * tolerance) << "sigma " << sigma << " factor " << factor;
}

INSTANTIATE_TEST_SUITE_P(Sigmas, BoxBlurStepTest,
                         ::testing::Values(StepCase{3, 3.5}, StepCase{9, 3.5}, StepCase{30, 3.5}));

// The blur left for the small image is sigma / factor: 9 / 3 = 3, 30 / 8 = 3.75, 20 / 4 = 5. The
// table also pins where the factor changes, such as 3 staying at 1 while 3.1 moves to 2.
TEST(BoxBlurTest, DownscaleKeepsTheResidualSigmaNearThreePixels) {
    const struct {
        double sigma;
        int factor;
    } cases[] = {{0.5, 1}, {3, 1}, {3.1, 2}, {6, 2}, {9, 3}, {12, 4}, {20, 4}, {24, 8}, {30, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(BoxBlur::downscaleFactor(c.sigma), c.factor) << c.sigma;
}

TEST(BoxBlurTest, BlurRadiusConvertsToSigma) {
    EXPECT_DOUBLE_EQ(BoxBlur::sigmaForRadius(0), 0);
    EXPECT_NEAR(BoxBlur::sigmaForRadius(16), 9.737, 1e-3);
    EXPECT_NEAR(BoxBlur::sigmaForRadius(28), 16.666, 1e-3);
}

TEST(BoxBlurTest, DegenerateInputsAreLeftAlone) {
    QImage empty;
    BoxBlur::blurInPlace(empty, 5);
    EXPECT_TRUE(empty.isNull());

    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(qRgba(10, 20, 30, 40));
    BoxBlur::blurInPlace(one, 30);
    EXPECT_EQ(one.pixel(0, 0), QImage(one).pixel(0, 0));
    EXPECT_EQ(qAlpha(one.pixel(0, 0)), 40);

    // Contains the step despite its name, so a blur that did run would change it and fail the
    // comparison.
    QImage flat = stepEdge(QImage::Format_ARGB32_Premultiplied);
    const QImage before = flat;
    BoxBlur::blurInPlace(flat, 0);
    // NaN makes ordinary comparisons false, so a guard such as sigma <= 0 would not catch it; it
    // has to leave the image alone just like 0.
    BoxBlur::blurInPlace(flat, std::nan(""));
    EXPECT_EQ(flat, before);
}

TEST(BoxBlurTest, OtherFormatsAreBlurredAsPremultiplied) {
    QImage rgb(64, 8, QImage::Format_RGB32);
    rgb.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        rgb.setPixel(10, y, qRgb(0, 0, 0));
    const QImage out = BoxBlur::blurred(rgb, 3);
    EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    // With a Gaussian of sigma 3 the one black column takes about 13 percent of the weight at its
    // centre, leaving red near 221. The bounds show that the column was spread out without
    // vanishing.
    EXPECT_GT(qRed(out.pixel(10, 4)), 150);
    EXPECT_LT(qRed(out.pixel(10, 4)), 255);
    EXPECT_EQ(qAlpha(out.pixel(10, 4)), 255);
}

}  // namespace
