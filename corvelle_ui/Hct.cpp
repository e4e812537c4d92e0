/*
 * Converts sRGB colours to hue, chroma and tone and finds the sRGB colour for a wanted triple.
 * Reading a colour runs from gamma-coded channels through linear RGB and XYZ to CAM16 cone
 * responses, which give hue and chroma, while tone comes from Y alone. The way back guesses a
 * lightness, inverts the same model and corrects the guess until Y fits, then lowers the chroma by
 * bisection if sRGB cannot show the result. Both directions share one set of viewing conditions.
 * Linear channels, XYZ and Y run on a 0..100 scale.
 */
#include "corvelle_ui/Hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace series {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr Mat3 kSrgbToXyz{{{0.41233895, 0.35762064, 0.18051042},
                            {0.2126, 0.7152, 0.0722},
                            {0.01932141, 0.11916382, 0.95034478}}};
constexpr Mat3 kXyzToSrgb{{{3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
                            {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
                            {0.05562093689691305, -0.20395524564742123, 1.0571799111220335}}};
// XYZ to the cone responses of CAM16 and back.
constexpr Mat3 kXyzToCam16Rgb{{{0.401288, 0.650173, -0.051461},
                                {-0.250268, 1.204414, 0.045854},
                                {-0.002079, 0.048952, 0.953127}}};
constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};

// Treats v as a column and takes its dot product with each row of m, so in nested calls the inner
// matrix is applied first.
Vec3 multiply(const Vec3& v, const Mat3& m) {
    return {v[0] * m[0][0] + v[1] * m[0][1] + v[2] * m[0][2],
            v[0] * m[1][0] + v[1] * m[1][1] + v[2] * m[1][2],
            v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2]};
}

// Adjugate divided by determinant; the determinant must not be zero.
Mat3 inverse(const Mat3& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r;
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

const Mat3& cam16RgbToXyz() {
    static const Mat3 matrix = inverse(kXyzToCam16Rgb);
    return matrix;
}

double signum(double v) { return v < 0 ? -1.0 : (v == 0 ? 0.0 : 1.0); }

// fmod keeps the sign of its argument, so -30 stays -30 and needs the added turn to become 330.
double sanitizeDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

double linearized(int component) {
    const double normalized = component / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Inverse of linearized. The final clamp absorbs the small overshoot the solver tolerates above
// 100, and negative input takes the linear branch, so pow gets no negative base.
int delinearized(double component) {
    const double normalized = component / 100.0;
    double value;
    if (normalized <= 0.0031308)
        value = normalized * 12.92;
    else
        value = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(value * 255.0)), 0, 255);
}

QRgb argbFromLinrgb(const Vec3& linrgb) {
    return qRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Vec3 xyzFromArgb(QRgb argb) {
    return multiply({linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))},
                    kSrgbToXyz);
}

// Cube root above e and a straight line below it. The two meet at e, where both give 24/116.
double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

// Compares the cube with the same e as labF, so each value returns through the branch it came by;
// the switch falls at L* 8.
double labInvf(double ft) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

// Standard sRGB viewing conditions: D65, an adapting luminance of a mid-grey under
// 200 lux, a mid-grey background, average surround.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;

    ViewingConditions() {
        // L* 50 has Y 18.42, so this comes to about 11.7.
        const double adaptingLuminance = 200.0 / std::numbers::pi * color::yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const Vec3 rgbW = multiply(kWhitePointD65, kXyzToCam16Rgb);
        // With surround 2, f is 1.0 and c becomes 0.59 + 0.10 = 0.69.
        const double f = 0.8 + surround / 10.0;
        c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0)
                     : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        nc = f;
        // Partial adaptation: d = 1 would scale the white's response to exactly 100, d = 0 would
        // leave it unchanged.
        for (int i = 0; i < 3; ++i)
            rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        n = color::yFromLstar(backgroundLstar) / kWhitePointD65[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i) {
            const double af = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * af / (af + 27.13);
        }
        // The same weights and compression as p2 in cam16FromArgb, applied to the white point.
        // That makes ac / aw about 1, and so J about 100, for white.
        aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        fLRoot = std::pow(fl, 0.25);
    }
};

const ViewingConditions& viewing() {
    static const ViewingConditions conditions;
    return conditions;
}

struct Cam16 {
    double hue;
    double chroma;
};

Cam16 cam16FromArgb(QRgb argb) {
    const ViewingConditions& vc = viewing();
    const Vec3 cone = multiply(xyzFromArgb(argb), kXyzToCam16Rgb);
    Vec3 adapted;
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * cone[i];
        // The magnitude is compressed and the sign put back afterwards, because pow of a negative
        // base with a fractional exponent is NaN.
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        adapted[i] = signum(d) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * adapted[0] - 12.0 * adapted[1] + adapted[2]) / 11.0;
    const double b = (adapted[0] + adapted[1] - 2.0 * adapted[2]) / 9.0;
    const double u = (20.0 * adapted[0] + 20.0 * adapted[1] + 21.0 * adapted[2]) / 20.0;
    const double p2 = (40.0 * adapted[0] + 20.0 * adapted[1] + adapted[2]) / 20.0;
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / std::numbers::pi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // Black has zero responses; the 0.305 keeps this division defined and chroma comes out as 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    return {hue, alpha * std::sqrt(j / 100.0)};
}

// The linear sRGB colour of hue, chroma and lightness J, found by Newton steps on J so
// that its luminance is y. Empty when that colour lies outside sRGB.
bool linrgbForHueChromaY(double hueRadians, double chroma, double y, Vec3* out) {
    const ViewingConditions& vc = viewing();
    // Starting guess only: Y 18.42 starts at J 47.2. The rounds below refine it.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // From here the steps of cam16FromArgb are undone in reverse, beginning with chroma =
        // alpha * sqrt(J / 100). The zero test avoids dividing by a zero J.
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // Solves the equations for p2, a and b for the three adapted responses.
        const Vec3 adapted{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                           (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                           (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
        Vec3 cone;
        for (int i = 0; i < 3; ++i) {
            const double abs = std::abs(adapted[i]);
            // Inverts 400 * x / (x + 27.13). Above 400 there is no inverse and the quotient turns
            // negative; max pins it to 0 so that pow does not yield NaN.
            const double base = std::max(0.0, 27.13 * abs / (400.0 - abs));
            cone[i] = signum(adapted[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42) / vc.rgbD[i];
        }
        const Vec3 linrgb = multiply(multiply(cone, cam16RgbToXyz()), kXyzToSrgb);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return false;
        const double fnj = 0.2126 * linrgb[0] + 0.7152 * linrgb[1] + 0.0722 * linrgb[2];
        if (fnj <= 0)
            return false;
        // The fifth round accepts whatever Y it has reached. The upper limit is tested only here
        // because an earlier J may still overshoot; the 0.01 of slack allows for rounding.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return false;
            *out = linrgb;
            return true;
        }
        // Newton step that takes Y as proportional to J squared, which makes the slope 2 * fnj /
        // j. The test for fnj <= 0 above keeps the divisor positive.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return false;
}

QRgb solveToArgb(double hue, double chroma, double tone) {
    // Greys, black and white skip the solver. A tone outside 0..100 also ends here or at the clamp
    // in delinearized, as black or white.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return color::argbFromLstar(tone);
    const double hueRadians = sanitizeDegrees(hue) * std::numbers::pi / 180.0;
    const double y = color::yFromLstar(tone);
    Vec3 linrgb;
    if (linrgbForHueChromaY(hueRadians, chroma, y, &linrgb))
        return argbFromLinrgb(linrgb);
    // Out of gamut: the most colourful colour of this hue and tone that sRGB can show.
    double low = 0.0;
    // Bisection: high is a chroma that failed, low one that fitted, or 0 until one does. From 200
    // the gap falls below 1e-4 after 21 halvings.
    double high = chroma;
    Vec3 best;
    bool found = false;
    for (int i = 0; i < 40 && high - low > 1e-4; ++i) {
        const double mid = (low + high) / 2.0;
        Vec3 candidate;
        if (linrgbForHueChromaY(hueRadians, mid, y, &candidate)) {
            low = mid;
            // Kept together with low, so the result is a colour that passed the gamut test and not
            // the last midpoint tried.
            best = candidate;
            found = true;
        } else {
            high = mid;
        }
    }
    return found ? argbFromLinrgb(best) : color::argbFromLstar(tone);
}

}  // namespace

namespace color {

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double lstarFromArgb(QRgb argb) { return lstarFromY(xyzFromArgb(argb)[1]); }

QRgb argbFromLstar(double lstar) {
    // The Y weights of the three channels sum to 1, so equal linear channels of value Y have
    // luminance Y. L* 50 gives component 119.
    const int component = delinearized(yFromLstar(lstar));
    return qRgb(component, component, component);
}

}  // namespace color

// Alpha is forced to opaque before anything is measured, so toArgb() does not return the caller's
// alpha.
Hct::Hct(QRgb argb) : argb_(argb | 0xFF000000u) {
    const Cam16 cam = cam16FromArgb(argb_);
    hue_ = cam.hue;
    chroma_ = cam.chroma;
    tone_ = color::lstarFromArgb(argb_);
}

Hct Hct::fromArgb(QRgb argb) { return Hct(argb); }

// The constructor measures the solved 8-bit colour again, so the getters describe the colour
// obtained: chroma may be well below the request, and hue and tone differ slightly through
// rounding.
Hct Hct::from(double hue, double chroma, double tone) { return Hct(solveToArgb(hue, chroma, tone)); }

}  // namespace series
