/*
 * Paints a fixed set of strokes in one pen look over a light grid, so that two looks or two ways
 * of painting can be compared on the same shapes. The strokes are built in logical coordinates,
 * given nib vectors to suit the sheet, smoothed where marked, and handed to the pen painter with
 * points, pressures and nibs in step. The image scales them by its pixel ratio, and the strokes
 * can take a detour through a recorded picture.
 */
#include "PenSheet.h"

#include "ink/PenStroke.h"
#include "ink/StrokeCurve.h"

#include <QList>
#include <QPainter>
#include <QPicture>
#include <cmath>
#include <numbers>

namespace ink_testing {

namespace {

// The pressures are either empty or hold one value for each point. Only strokes marked smooth go
// through the curve; the others keep their corners.
struct SheetStroke {
    QList<QPointF> points;
    QList<double> pressures;
    double width = 1;
    bool smooth = true;
};

QList<SheetStroke> strokeSet() {
    QList<SheetStroke> strokes;
    {
        // Two full waves, with the pressure rising from 0.4 at the ends to 1.6 in the middle.
        SheetStroke s{{}, {}, 3, true};
        for (int i = 0; i <= 64; ++i) {
            const double t = i / 64.0;
            s.points.append(QPointF(20 + 380 * t, 45 + 18 * std::sin(t * 4 * std::numbers::pi)));
            s.pressures.append(0.4 + 1.2 * std::sin(std::numbers::pi * t));
        }
        strokes.append(s);
    }
    {
        // The sideways swing of 20 exceeds the advance of 14 per radian, so x runs backward for
        // part of each turn and the line crosses itself.
        SheetStroke s{{}, {}, 6, true};
        for (int i = 0; i <= 96; ++i) {
            const double u = i * 0.25;
            s.points.append(QPointF(28 + 14 * u - 20 * std::sin(u), 112 + 20 * std::cos(u)));
            s.pressures.append(1.0);
        }
        strokes.append(s);
    }
    strokes.append({{{20, 200}, {70, 160}, {120, 200}, {170, 160}, {220, 200}}, {}, 10, false});
    strokes.append({{{260, 160}, {330, 160}, {330, 205}, {262, 205}}, {1.4, 1.0, 0.6, 0.3}, 8, false});
    strokes.append({{{30, 238}}, {1.0}, 4, false});
    strokes.append({{{56, 238}}, {0.5}, 8, false});
    strokes.append({{{88, 238}}, {1.8}, 8, false});
    strokes.append({{{125, 240}, {215, 232}}, {1.0, 1.0}, 12, false});
    strokes.append({{{240, 222}, {280, 250}}, {}, 10, false});
    strokes.append({{{300, 250}, {340, 222}}, {}, 10, false});
    strokes.append({{{360, 250}, {398, 250}, {398, 224}}, {0.5, 1.0, 2.0}, 6, false});
    return strokes;
}

// Gives one nib per point, or an empty list for no nibs. Ink loads swing between 0.86 and 1, while
// the tilt is one constant vector.
QList<QPointF> nibsFor(SheetNibs mode, qsizetype count) {
    QList<QPointF> nibs;
    if (mode == SheetNibs::None)
        return nibs;
    for (qsizetype i = 0; i < count; ++i) {
        if (mode == SheetNibs::InkLoad)
            nibs.append(QPointF(0.86 + 0.14 * (0.5 + 0.5 * std::sin(i / 7.0)), 0));
        else
            nibs.append(QPointF(0.6, -0.72));
    }
    return nibs;
}

}  // namespace

void paintPenSheetStrokes(QPainter& painter, const PenSheet& sheet) {
    const QColor color = QColor::fromRgba(sheet.color);
    for (const SheetStroke& stroke : strokeSet()) {
        QList<QPointF> points = stroke.points;
        QList<double> pressures = stroke.pressures;
        QList<QPointF> nibs = nibsFor(sheet.nibs, points.size());
        if (stroke.smooth) {
            const notes::CurvedStroke curved = notes::curvedStroke(stroke.points, stroke.pressures);
            QList<double> xs, ys;
            for (const QPointF& nib : nibs) {
                xs.append(nib.x());
                ys.append(nib.y());
            }
            // A curve call carries a single value per point, so the nib parts are smoothed
            // separately. Both calls use the same points as the pressures, which keeps the results
            // aligned by index.
            const notes::CurvedStroke curvedX = notes::curvedStroke(stroke.points, xs);
            const notes::CurvedStroke curvedY = notes::curvedStroke(stroke.points, ys);
            points = curved.points;
            pressures = curved.values;
            nibs.clear();
            // Without this check, values produced for the empty lists could turn a sheet without
            // nibs into one with them.
            if (sheet.nibs != SheetNibs::None) {
                for (qsizetype i = 0; i < curvedX.values.size(); ++i)
                    nibs.append(QPointF(curvedX.values[i], curvedY.values[i]));
            }
        }
        notes::paintPenStroke(painter, points, color, stroke.width, notes::penKindOf(sheet.penStyle),
                              {.nibs = nibs, .line = notes::lineStyleOf(sheet.pattern), .pressures = pressures, .wetInk = sheet.wetInk});
    }
}

QImage renderPenSheet(const PenSheet& sheet, double pixelRatio, bool throughPicture) {
    // The size is rounded to whole pixels: a ratio of 1.25 gives 525 x 325.
    QImage image(int(std::lround(420 * pixelRatio)), int(std::lround(260 * pixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    // A new image holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The grid goes down before the strokes, so ink that is not opaque lets it show through.
    painter.setPen(QPen(QColor(0xe4, 0xe6, 0xea), 1));
    for (int x = 40; x < 420; x += 40)
        painter.drawLine(QPointF(x, 0), QPointF(x, 260));
    for (int y = 40; y < 260; y += 40)
        painter.drawLine(QPointF(0, y), QPointF(420, y));
    if (throughPicture) {
        QPicture picture;
        QPainter recorder(&picture);
        paintPenSheetStrokes(recorder, sheet);
        // Recording must end before the picture is replayed.
        recorder.end();
        painter.drawPicture(0, 0, picture);
    } else {
        paintPenSheetStrokes(painter, sheet);
    }
    painter.end();
    return image;
}

}  // namespace ink_testing
