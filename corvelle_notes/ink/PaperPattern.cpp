/*
 * Works out where the rules, dots or staves of a paper kind fall and draws them on the canvas. The
 * position functions depend on nothing but their arguments and answer unusable input with an empty
 * list, which the painter treats as no rules to draw. Both centre their result by splitting the
 * leftover extent equally between the two ends.
 */
#include "ink/PaperPattern.h"

#include "model/NotePage.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace notes {
namespace {

// More lines than any real page could show: a spacing this small is a set-up fault,
// and drawing millions of lines would stall the painter.
constexpr double kMaxLines = 100000;

bool usableSpacing(double spacing) { return std::isfinite(spacing) && spacing > 0; }

}  // namespace

QList<double> centredRules(double extent, double spacing) {
    if (!usableSpacing(spacing) || !std::isfinite(extent)) return {};
    // n counts the gaps, so there is one more rule than n. Extent 100 with spacing 20 gives
    // floor(68 / 20) = 3 gaps, a start of 20 and rules at 20, 40, 60 and 80.
    const double n = std::max(0.0, std::floor((extent - 32) / spacing));
    // Tested while still a double, because converting a value too large for the integer type is
    // undefined.
    if (n >= kMaxLines) return {};
    const auto count = static_cast<qsizetype>(n);
    const double start = (extent - n * spacing) / 2;
    QList<double> positions;
    positions.reserve(count + 1);
    for (qsizetype i = 0; i <= count; ++i) positions.append(start + static_cast<double>(i) * spacing);
    return positions;
}

QList<double> centredStaves(int count, double extent, double spacing) {
    if (!usableSpacing(spacing) || !std::isfinite(extent) || count < 1) return {};
    const double gap = 0.4375 * spacing;
    const double staffHeight = (count - 1) * gap;
    const double pitch = 3.75 * spacing;
    if (staffHeight > extent - 32) return {};
    const double k = std::floor((extent - 64 - staffHeight) / pitch);
    // A staff may fit inside margins of 16 but not of 32, which makes k negative; one staff is
    // then still drawn. With 5 lines and spacing 16 the staff is 28 high and the pitch 60, so
    // extent 300 gives k = 3, four staves and a top of 46.
    const double staves = std::max(1.0, k + 1);
    if (staves * count >= kMaxLines) return {};
    const double top = (extent - (staves - 1) * pitch - staffHeight) / 2;
    QList<double> positions;
    positions.reserve(static_cast<qsizetype>(staves) * count);
    for (int s = 0; s < static_cast<int>(staves); ++s) {
        for (int j = 0; j < count; ++j) positions.append(top + s * pitch + j * gap);
    }
    return positions;
}

void paintNotePaper(QPainter& canvas, const NotePage& page) {
    paintNotePaper(canvas, page.paper, page.width, page.height, page.ruleSpacing, page.ruleWidth, page.ruleColor);
}

void paintNotePaper(QPainter& canvas, const QString& paper, double width, double height, double ruleSpacing,
                    double ruleWidth, quint32 ruleColor) {
    // Both staff kinds end in the last else branch below, so another kind admitted here without
    // its own branch would be drawn as five-line staves.
    const bool staves = paper == QLatin1String("english") || paper == QLatin1String("music");
    if (!staves && paper != QLatin1String("grid") && paper != QLatin1String("ruled") &&
        paper != QLatin1String("dots") && paper != QLatin1String("cornell")) {
        return;
    }
    // Needed besides the empty lists, since the cornell branch draws its cue and summary lines
    // without looking at the rules.
    if (!usableSpacing(ruleSpacing)) return;

    const QColor color = QColor::fromRgba(ruleColor);
    QPen pen(color, ruleWidth);
    // Flat caps end a line exactly at its coordinates; QPen's default square cap would add half
    // the pen width at each end.
    pen.setCapStyle(Qt::FlatCap);
    canvas.save();
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);

    const QList<double> xs = centredRules(width, ruleSpacing);
    const QList<double> ys = centredRules(height, ruleSpacing);

    if (paper == QLatin1String("grid")) {
        // first() and last() need a non-empty list. Lines stop at the outermost rules of the other
        // axis, which closes the grid's border.
        if (!xs.isEmpty() && !ys.isEmpty()) {
            for (double y : ys) canvas.drawLine(QLineF(xs.first(), y, xs.last(), y));
            for (double x : xs) canvas.drawLine(QLineF(x, ys.first(), x, ys.last()));
        }
    } else if (paper == QLatin1String("ruled")) {
        if (!ys.isEmpty()) {
            const double inset = ys.first();
            for (double y : ys) canvas.drawLine(QLineF(inset, y, width - inset, y));
        }
    } else if (paper == QLatin1String("dots")) {
        const double radius = std::max(0.5, 1.625 * ruleWidth);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(color);
        for (double y : ys) {
            for (double x : xs) canvas.drawEllipse(QPointF(x, y), radius, radius);
        }
    } else if (paper == QLatin1String("cornell")) {
        const double bottom = height - 32;
        const double summary = bottom - 0.17 * (height - 64);
        // The rules are centred in the band from 32 down to the summary line, hence the shift by
        // 32 afterwards.
        for (double position : centredRules(summary - 32, ruleSpacing)) {
            const double y = position + 32;
            canvas.drawLine(QLineF(32, y, width - 32, y));
        }
        const double cue = 32 + 0.225 * (width - 64);
        canvas.drawLine(QLineF(cue, 32, cue, bottom));
        canvas.drawLine(QLineF(32, summary, width - 32, summary));
    } else {
        const QList<double> lines = centredStaves(paper == QLatin1String("english") ? 4 : 5, height, ruleSpacing);
        if (!lines.isEmpty()) {
            // The side margin follows the top one but stops at a quarter of the width, so at least
            // half of a narrow page keeps its lines.
            const double inset = std::min(lines.first(), width / 4);
            for (double y : lines) canvas.drawLine(QLineF(inset, y, width - inset, y));
        }
    }
    canvas.restore();
}

}  // namespace notes
