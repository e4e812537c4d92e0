#pragma once

#include "aids/NoteChart.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace notes {

// One text of a chart: top-left corner, wrap width and font size in design units.
struct ChartLabel {
    QString text;
    QPointF at;
    double width = 1;
    double size = 10;
};

// One drawing step of a chart, in design units (480 x 320).
struct ChartMark {
    enum Kind { Fill, Stroke, Text };
    Kind kind = Fill;
    QPainterPath path;  // Fill and Stroke
    QColor color;
    double width = 0;   // Stroke
    ChartLabel label;   // Text
};

// A pie or donut sector: radians, clockwise on screen from the x axis.
struct ChartSector {
    double start = 0;
    double sweep = 0;
    QColor color;
};

// What a chart draws in a given size: the design space's scale and top-left corner in
// the size, and the marks in drawing order.
struct ChartLayout {
    double scale = 0;
    QPointF origin;
    int drawnRows = 0;
    QList<ChartMark> marks;
    QList<ChartSector> sectors;  // pie and donut
    std::optional<double> zeroLine;  // y of the value 0 (bar, line, area) or its x (horizontal)

    QList<ChartLabel> labels() const;
};

// Draws a chart map in the colour of its object: table, bar, horizontal bar, line, area,
// pie or donut chart under a title, laid out in a 480 x 320 design space scaled to fit
// and centred. Any stored map paints (see ChartData::read). Holds no state beyond its
// inputs; safe to use on any thread.
class NoteChartPainter {
public:
    static constexpr double kDesignWidth = 480;
    static constexpr double kDesignHeight = 320;
    static inline const QColor kLabelColor = QColor::fromRgba(0xFF243E3C);

    NoteChartPainter(const JsonMap& chart, const QColor& color);
    NoteChartPainter(ChartData data, const QColor& color);

    ChartLayout layout(QSizeF size) const;
    void paint(QPainter& canvas, QSizeF size) const;
    bool shouldRepaint(const NoteChartPainter& old) const;

    const ChartData& data() const { return data_; }

    // Draws one label: at most two lines of the given width, cut with "…".
    static void paintLabel(QPainter& canvas, const ChartLabel& label, const QColor& color);

private:
    ChartData data_;
    QColor color_;
};

// Makes the page painter draw chart objects with NoteChartPainter.
void installNoteChartPainter();

}  // namespace notes
