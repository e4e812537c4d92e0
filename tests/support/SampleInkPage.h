#pragma once

// A page of short handwriting-like strokes laid out line after line, for benchmarks and
// gallery scenes that need a written page. The same options give the same strokes, so
// measurements and pictures stay comparable from one run to the next.

#include "model/Ink.h"
#include "model/NotePage.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <cmath>
#include <memory>

namespace testing_support {

struct SampleInkPageOptions {
    enum class Pressures {
        None,        // every stroke of uniform width
        Every,       // every stroke with pressures
        OddStrokes,  // the strokes of odd index with pressures, the others uniform
    };

    QString paper = QStringLiteral("grid");
    double pageWidth = 800;
    double pageHeight = 1132;

    int count = 1000;       // strokes
    int perLine = 100;      // strokes on one line
    double step = 7.6;      // from one stroke's start to the next on a line
    double lineHeight = 11;
    QPointF origin{20, 24};  // where the first stroke starts
    double lineIndent = 0;   // added to a line's start per line, over a cycle of three lines
    double wrapHeight = 0;   // above zero, the lines start over at the top past this height

    // One stroke: a short wavy line of this many points, this wide, swinging this far up
    // and down.
    int pointsPerStroke = 12;
    double strokeWidth = 6;
    double swing = 7;
    double across = 7;     // turns of the sideways wobble along the stroke
    double along = 5;      // turns of the swing along the stroke
    double phase = 0.3;    // how the swing shifts from one stroke to the next

    double penWidth = 1.6;
    QList<QString> penStyles{};  // stroke by stroke in turn; none keeps the default style
    QList<quint32> colors{0xFF1B2631};
    int strokesPerColor = 1;  // strokes in a row that share a colour before the next
    Pressures pressures = Pressures::None;
};

inline std::shared_ptr<notes::NotePage> sampleInkPage(const SampleInkPageOptions& o) {
    auto page = std::make_shared<notes::NotePage>(
        notes::NotePageOptions{.paper = o.paper, .width = o.pageWidth, .height = o.pageHeight});
    const int last = o.pointsPerStroke - 1;
    for (int i = 0; i < o.count; ++i) {
        const int line = i / o.perLine;
        const double x = o.origin.x() + (i % o.perLine) * o.step + (line % 3) * o.lineIndent;
        const double y = o.origin.y() + (o.wrapHeight > 0 ? std::fmod(line * o.lineHeight, o.wrapHeight)
                                                          : line * o.lineHeight);
        QList<QPointF> points;
        QList<double> pressures;
        for (int k = 0; k < o.pointsPerStroke; ++k) {
            const double t = k / double(last);
            points.append(QPointF(x + o.strokeWidth * t + 2 * std::sin(t * o.across + i),
                                  y + o.swing * std::sin(t * o.along + i * o.phase)));
            pressures.append(0.8 + 0.3 * std::sin(t * 3 + i));
        }
        notes::InkOptions options{.z = i + 1, .smooth = true};
        if (!o.penStyles.isEmpty())
            options.penStyle = o.penStyles[i % o.penStyles.size()];
        if (o.pressures == SampleInkPageOptions::Pressures::Every ||
            (o.pressures == SampleInkPageOptions::Pressures::OddStrokes && i % 2 == 1))
            options.pressures = pressures;
        const quint32 color = o.colors[(i / o.strokesPerColor) % o.colors.size()];
        page->ink.append(std::make_shared<notes::Ink>(points, color, o.penWidth, options));
    }
    return page;
}

}  // namespace testing_support
