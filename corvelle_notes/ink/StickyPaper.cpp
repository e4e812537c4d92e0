/*
 * Paints a note's sheet in the painter's own coordinates, with the upper left corner at the
 * origin. The outline built in paint serves twice: it is rasterised, blurred and drawn as the
 * shadow, then filled as the paper. Band, fold and hairline follow on top, so the drawing order
 * decides what stays visible. The gradient and the fold take their tones from the stored colour,
 * the other parts use fixed ones.
 */
#include "ink/StickyPaper.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <vector>

namespace notes {
namespace {

constexpr quint32 kShadowColor = 0x660E1D16;
constexpr double kElevation = 5;

// One pass of a horizontal or vertical box blur over the alpha of a premultiplied
// image of one colour (its colour channels follow the alpha).
void boxBlurAlpha(std::vector<float>& alpha, int w, int h, int radius, bool horizontal) {
    if (radius < 1) return;
    // Results go to a second buffer, because the running sum still has to subtract unblurred
    // values that lie behind the current position.
    std::vector<float> out(alpha.size());
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> float& {
            return horizontal ? alpha[static_cast<size_t>(line) * w + i] : alpha[static_cast<size_t>(i) * w + line];
        };
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? at(i) : 0.0f;
        for (int i = 0; i < length; ++i) {
            (horizontal ? out[static_cast<size_t>(line) * w + i] : out[static_cast<size_t>(i) * w + line]) =
                sum * scale;
            const int add = i + radius + 1, drop = i - radius;
            if (add < length) sum += at(add);
            if (drop >= 0) sum -= at(drop);
        }
    }
    alpha.swap(out);
}

// The soft shadow of a sheet lifted by kElevation above the page: the sheet's shape
// moved down a little and blurred, in the shadow colour.
void paintShadow(QPainter& canvas, const QPainterPath& sheet) {
    const QRectF shape = sheet.boundingRect();
    const double blur = kElevation;  // spread of the penumbra
    // Leaves room for the blur on every side. A 100 x 100 sheet gives a 120 x 120 box whose top
    // left is (-10, -7.5).
    const QRectF bounds = shape.adjusted(-2 * blur, -2 * blur, 2 * blur, 2 * blur).translated(0, kElevation / 2);
    const QTransform& t = canvas.combinedTransform();
    // The root of the determinant is the mean scale whatever the rotation, so the mask gets about
    // the resolution of the target.
    double scale = std::sqrt(std::abs(t.determinant()));
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    // Caps the longer side of the mask at about 2048 pixels, which bounds memory and blur time at
    // high zoom.
    scale = std::min(scale, 2048.0 / std::max(bounds.width(), bounds.height()));
    const int w = std::max(1, static_cast<int>(std::ceil(bounds.width() * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(bounds.height() * scale)));

    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        // Puts the sheet 10 units inside the mask on both axes; drawing the mask at bounds then
        // shows it 2.5 units lower than the paper.
        painter.translate(-bounds.topLeft() + QPointF(0, kElevation / 2));
        painter.fillPath(sheet, Qt::black);
    }
    std::vector<float> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = line[x] / 255.0f;
    }
    // Three box passes approximate a Gaussian of sigma blur / 2.
    const int radius = std::max(1, static_cast<int>(std::lround(blur / 2 * scale * 0.87)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(alpha, w, h, radius, true);
        boxBlurAlpha(alpha, w, h, radius, false);
    }
    const QColor color = QColor::fromRgba(kShadowColor);
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = std::clamp(
                static_cast<int>(std::lround(color.alpha() * alpha[static_cast<size_t>(y) * w + x])), 0, 255);
            // The image format expects colour channels already multiplied by alpha.
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    canvas.drawImage(bounds, shadow);
    canvas.restore();
}

}  // namespace

double StickyPaper::foldSize(QSizeF size) {
    // A shorter side of 100 gives 9, one of 50 is raised to 8 and one of 300 is held at 22.
    return std::clamp(0.09 * std::min(size.width(), size.height()), 8.0, 22.0);
}

QColor StickyPaper::towards(quint32 color, quint32 target, double t) {
    const auto channel = [t](int c, int to) {
        // For example, 128 moved 0.3 of the way to 255 gives lround(166.1) = 166.
        return std::clamp(static_cast<int>(std::lround(c + (to - c) * t)), 0, 255);
    };
    return QColor(channel(qRed(color), qRed(target)), channel(qGreen(color), qGreen(target)),
                  channel(qBlue(color), qBlue(target)), channel(qAlpha(color), qAlpha(target)));
}

void StickyPaper::paint(QPainter& canvas, QSizeF size) const {
    const double w = size.width(), h = size.height();
    // Written as negated comparisons so that a width or height that is not a number is refused
    // too.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    const double f = foldSize(size);

    QPainterPath sheet;
    sheet.moveTo(0, 0);
    sheet.lineTo(w, 0);
    sheet.lineTo(w, h - f);
    sheet.lineTo(w - f, h);
    sheet.lineTo(0, h);
    sheet.closeSubpath();

    canvas.save();
    paintShadow(canvas, sheet);

    QLinearGradient gradient(QPointF(0, 0), QPointF(w, h));
    gradient.setColorAt(0, towards(color_, 0xFFFFFFFF, 0.3));
    gradient.setColorAt(0.5, QColor::fromRgba(color_));
    gradient.setColorAt(1, towards(color_, 0xFF000000, 0.08));
    canvas.fillPath(sheet, gradient);

    canvas.fillRect(QRectF(0, 0, w, 0.13 * h), QColor::fromRgba(0x15A58229));
    QPen band(QColor::fromRgba(0x16FFFFFF), 1);
    // The default square cap would carry the line half a pen width past the sides of the sheet.
    band.setCapStyle(Qt::FlatCap);
    canvas.setPen(band);
    canvas.drawLine(QLineF(0, 0.13 * h, w, 0.13 * h));

    QPainterPath fold;
    fold.moveTo(w - f, h);
    // The control point pulls the edge inwards: with f = 10 its middle lies 6 units from the right
    // and bottom sides, where the straight cut of the sheet lies 5.
    fold.quadTo(w - 0.7 * f, h - 0.7 * f, w, h - f);
    fold.lineTo(w - f, h - f);
    fold.closeSubpath();
    canvas.fillPath(fold, towards(color_, 0xFF000000, 0.18));

    // Width 0 makes a cosmetic pen, one device pixel wide at any zoom.
    QPen hairline(QColor::fromRgba(0x99FFFFFF), 0);
    hairline.setCapStyle(Qt::FlatCap);
    canvas.setPen(hairline);
    canvas.drawLine(QLineF(1, 1, w - 1, 1));
    canvas.restore();
}

}  // namespace notes
