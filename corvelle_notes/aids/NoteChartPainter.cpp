/*
 * Draws a chart in two steps: layout() turns the data into a list of fills, strokes and labels in
 * fixed design coordinates, and paint() fits that list into the wanted size and draws it in order.
 * The kind of the chart selects one of three layout functions, which write their marks through
 * MarkList; later marks cover earlier ones. Labels are laid out by paintLabel at a large reference
 * size and scaled down. installNoteChartPainter hands the whole to the ink painter as a callback.
 */
#include "aids/NoteChartPainter.h"

#include "ink/InkPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

// One degree in radians; dividing an angle in radians by it gives degrees.
constexpr double kDegree = std::numbers::pi / 180;
// Text is laid out at this pixel size and scaled to the label's size.
constexpr int kReferencePixels = 100;
// No label shows more than two lines; longer text is cut before it is laid out.
constexpr qsizetype kLabelTextLimit = 2000;

// Sets the opacity in place of the colour's own alpha; the two are not multiplied.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

// Appends marks to a list owned by the caller, which has to outlive this object. The order of the
// calls is the drawing order.
class MarkList {
public:
    explicit MarkList(QList<ChartMark>& marks) : marks_(marks) {}

    void fill(QPainterPath path, const QColor& color) {
        ChartMark mark;
        mark.path = std::move(path);
        mark.color = color;
        marks_.append(std::move(mark));
    }
    void fillRect(const QRectF& rect, const QColor& color) {
        QPainterPath path;
        // Normalizing accepts the two corners in either order.
        path.addRect(rect.normalized());
        fill(std::move(path), color);
    }
    void dot(QPointF centre, double radius, const QColor& color) {
        QPainterPath path;
        path.addEllipse(centre, radius, radius);
        fill(std::move(path), color);
    }
    void stroke(QPainterPath path, const QColor& color, double width) {
        ChartMark mark;
        mark.kind = ChartMark::Stroke;
        mark.path = std::move(path);
        mark.color = color;
        mark.width = width;
        marks_.append(std::move(mark));
    }
    void line(QPointF from, QPointF to, const QColor& color, double width = 1) {
        QPainterPath path(from);
        path.lineTo(to);
        stroke(std::move(path), color, width);
    }
    void text(QString text, QPointF at, double width, double size) {
        ChartMark mark;
        mark.kind = ChartMark::Text;
        // The width is kept at 1 or more so that a label in a very narrow column still gets a line
        // to be laid out in.
        mark.label = ChartLabel{std::move(text), at, std::max(1.0, width), size};
        marks_.append(std::move(mark));
    }

private:
    QList<ChartMark>& marks_;
};

// Shares the height from 48 to 298 among the rows, so there must be at least one. Five rows are 50
// high with text size 16; thirty rows are 8.3 high and the text shrinks to about 5.4.
void layoutTable(const ChartData& data, const QColor& color, MarkList& marks) {
    const int n = int(data.rows.size());
    const double e = 250.0 / n;
    const double size = std::min(0.65 * e, 16.0);
    const QColor band = chartRowColor(color, 0);
    for (int i = 0; i < n; ++i) {
        const double y = 48 + i * e;
        marks.fillRect(QRectF(QPointF(16, y), QPointF(464, y + e)), withOpacity(band, i % 2 == 0 ? 0.09 : 0.03));
        marks.line(QPointF(16, y + e), QPointF(464, y + e), withOpacity(color, 0.3));
        marks.text(data.rows[i].label, QPointF(24, y + 2), 290, size);
        marks.text(chartNumberText(data.rows[i].value), QPointF(340, y + 2), 116, size);
    }
}

// Lays out the slices clockwise from the top, then the legend and, for a ring, the total in the
// middle. `layout.sectors` gets one entry per row, in row order.
void layoutPie(const ChartData& data, const QColor& color, bool ring, ChartLayout& layout, MarkList& marks) {
    double total = 0;
    bool negative = false;
    for (const ChartRow& row : data.rows) {
        total += row.value;
        negative = negative || row.value < 0;
    }
    // Shares of a whole need a positive total and no negative part; otherwise only the title
    // remains. The negated comparison also catches a NaN total.
    if (!(total > 0) || negative)
        return;
    const QPointF centre(130, 174);
    const QRectF outer(QPointF(18, 62), QPointF(242, 286));
    const QRectF inner(centre - QPointF(72, 72), centre + QPointF(72, 72));
    const int n = int(data.rows.size());
    double start = -std::numbers::pi / 2;
    for (int i = 0; i < n; ++i) {
        const double sweep = 2 * std::numbers::pi * data.rows[i].value / total;
        // The gap is taken from both ends of the slice. Limiting it to a quarter of the sweep
        // leaves a tiny slice at least three quarters of its size, and a single slice has no gap
        // at all.
        const double gap = n >= 2 ? std::min(sweep / 4, 0.012) : 0.0;
        const ChartSector sector{start + gap / 2, sweep - gap, chartRowColor(color, i)};
        start += sweep;
        // Recorded before the test below, so a row with value 0 still has its entry and sector
        // indexes match row indexes.
        layout.sectors.append(sector);
        if (sector.sweep <= 0)
            continue;
        // Path angles turn counter-clockwise, ours clockwise on screen.
        const double from = -sector.start / kDegree;
        // A first slice of a quarter, gap aside, starts at -90 degrees here; that is 90 for the
        // path, with a span of -90, so it runs from the top to the right.
        const double span = -sector.sweep / kDegree;
        QPainterPath path;
        if (ring) {
            // The outer arc runs forward and the inner one back from the same end angle. arcTo
            // joins the two with a straight edge, and closing the path adds the other edge.
            path.arcMoveTo(outer, from);
            path.arcTo(outer, from, span);
            path.arcTo(inner, from + span, -span);
        } else {
            path.moveTo(centre);
            path.arcTo(outer, from, span);
        }
        path.closeSubpath();
        marks.fill(std::move(path), sector.color);
    }
    // The legend has room for ten lines, 23 apart; further slices are drawn without one. With
    // values 1 and 3 the first line ends in "25.0%".
    for (int i = 0; i < std::min(n, 10); ++i) {
        marks.dot(QPointF(260, 70 + 23 * i), 4, chartRowColor(color, i));
        marks.text(data.rows[i].label + QLatin1String("  ") + QString::number(100 * data.rows[i].value / total, 'f', 1) +
                       QLatin1Char('%'),
                   QPointF(272, 60 + 23 * i), 190, 15);
    }
    if (ring) {
        marks.text(QStringLiteral("合計"), QPointF(103, 147), 70, 14);
        // A whole total is shown without decimals, so 12 gives "12" and 12.5 gives "12.5".
        const bool whole = total == std::floor(total);
        marks.text(QString::number(total, 'f', whole ? 0 : 1), QPointF(88, 170), 92, 24);
    }
}

// Lays out bars, lines and areas against a zero line. Needs at least one row, because the row
// height and column pitch divide by the count and the area and line shapes use the first and last
// point.
void layoutAxes(const ChartData& data, const QColor& color, ChartLayout& layout, MarkList& marks) {
    const int n = int(data.rows.size());
    // Both ends start at 0, which keeps the zero line inside the plot even when the values are all
    // positive or all negative.
    double lo = 0, hi = 0;
    for (const ChartRow& row : data.rows) {
        lo = std::min(lo, row.value);
        hi = std::max(hi, row.value);
    }
    // The lower bound of 1 keeps the divisions below from dividing by zero when the values are all
    // 0.
    const double range = std::max(hi - lo, 1.0);
    // Position of zero within the range, as a fraction. For values -2 and 6 the range is 8 and z
    // is 0.25, so the horizontal zero line is at 110 + 87.5 = 197.5, with the bars reaching to 110
    // and 460.
    const double z = -lo / range;
    if (data.kind == QLatin1String("horizontal")) {
        const double g = 240.0 / n;
        const double size = std::min(0.6 * g, 13.0);
        const double x0 = 110 + 350 * z;
        layout.zeroLine = x0;
        for (int i = 0; i < n; ++i) {
            const double x = 110 + 350 * (data.rows[i].value - lo) / range;
            const double y = 52 + i * g;
            // The bar spans from zero to the value on whichever side it lies. It fills 65 percent
            // of the row pitch, and the rest separates the rows.
            marks.fillRect(QRectF(QPointF(std::min(x0, x), y), QPointF(std::max(x0, x), y + 0.65 * g)),
                           chartRowColor(color, i));
            marks.text(data.rows[i].label, QPointF(8, y), 96, size);
        }
        // Drawn after the bars so that the axis stays visible over their edges.
        marks.line(QPointF(x0, 48), QPointF(x0, 298), color);
        return;
    }
    for (int k = 0; k <= 4; ++k) {
        const double y = 56 + k * 215.0 / 4;
        marks.line(QPointF(48, y), QPointF(458, y), withOpacity(color, 0.12));
        marks.text(QString::number(hi - k * range / 4, 'f', 1), QPointF(2, y - 6), 44, 10);
    }
    // Screen y grows downward, so values are taken off the bottom edge at 271. With -2 and 6 zero
    // lies at 217.25 and the 6 reaches the top at 56.
    const double y0 = 271 - 215 * z;
    layout.zeroLine = y0;
    const double pitch = 410.0 / n;
    QList<QPointF> points;
    points.reserve(n);
    // Points sit in the middle of their columns: four rows give a pitch of 102.5 and a first point
    // at x = 99.25.
    for (int i = 0; i < n; ++i)
        points.append(QPointF(48 + (i + 0.5) * pitch, 271 - 215 * (data.rows[i].value - lo) / range));
    const bool bar = data.kind == QLatin1String("bar");
    const bool line = data.kind == QLatin1String("line");
    const bool area = data.kind == QLatin1String("area");
    if (area) {
        // The outline starts and ends on the zero line, so parts below zero are filled up towards
        // it. It comes before the line and dots, which therefore lie on top.
        QPainterPath shape(QPointF(points.first().x(), y0));
        for (const QPointF& point : points)
            shape.lineTo(point);
        shape.lineTo(QPointF(points.last().x(), y0));
        shape.closeSubpath();
        marks.fill(std::move(shape), withOpacity(color, 0.2));
    }
    for (int i = 0; i < n; ++i) {
        const QPointF point = points[i];
        if (bar) {
            const double half = 0.32 * pitch;
            marks.fillRect(QRectF(QPointF(point.x() - half, std::min(y0, point.y())),
                                  QPointF(point.x() + half, std::max(y0, point.y()))),
                           chartRowColor(color, i));
        }
        // The label box is centred under its point and takes 90 percent of the pitch, which keeps
        // neighbours apart. A kind that matches none of the three above gets only the grid and
        // these labels.
        marks.text(data.rows[i].label, QPointF(point.x() - 0.45 * pitch, 278), 0.9 * pitch, 11);
    }
    if (line || area) {
        QPainterPath joined(points.first());
        for (const QPointF& point : points)
            joined.lineTo(point);
        marks.stroke(std::move(joined), color, 2.5);
        for (const QPointF& point : points)
            marks.dot(point, 3, color);
    }
}

}  // namespace

QList<ChartLabel> ChartLayout::labels() const {
    QList<ChartLabel> result;
    for (const ChartMark& mark : marks) {
        if (mark.kind == ChartMark::Text)
            result.append(mark.label);
    }
    return result;
}

NoteChartPainter::NoteChartPainter(const JsonMap& chart, const QColor& color)
    : NoteChartPainter(ChartData::read(chart), color) {}

NoteChartPainter::NoteChartPainter(ChartData data, const QColor& color) : data_(std::move(data)), color_(color) {}

// Computes the marks without drawing. Scale and origin are kept apart from them, so the marks have
// the same coordinates for every size.
ChartLayout NoteChartPainter::layout(QSizeF size) const {
    ChartLayout layout;
    // Written as negated comparisons so that a NaN size is turned away as well as zero and
    // negative ones.
    if (!(size.width() > 0) || !(size.height() > 0))
        return layout;
    // One scale for both directions keeps the proportions; the spare room is split evenly. An area
    // of double the design width at the design height gives scale 1 and a left margin of half the
    // design width.
    layout.scale = std::min(size.width() / kDesignWidth, size.height() / kDesignHeight);
    layout.origin = QPointF((size.width() - kDesignWidth * layout.scale) / 2,
                            (size.height() - kDesignHeight * layout.scale) / 2);
    MarkList marks(layout.marks);
    // The title goes in before the row count is tested, so a chart without rows still shows it.
    marks.text(data_.title, QPointF(18, 12), 440, 20);
    layout.drawnRows = int(std::min<qsizetype>(data_.rows.size(), kChartMaxRows));
    if (layout.drawnRows == 0)
        return layout;
    // Works on a shortened copy, since data passed in directly may hold more rows than
    // ChartData::read would keep.
    ChartData shown = data_;
    shown.rows.resize(layout.drawnRows);
    if (shown.kind == QLatin1String("table"))
        layoutTable(shown, color_, marks);
    else if (shown.kind == QLatin1String("pie") || shown.kind == QLatin1String("donut"))
        layoutPie(shown, color_, shown.kind == QLatin1String("donut"), layout, marks);
    else
        layoutAxes(shown, color_, layout, marks);
    return layout;
}

void NoteChartPainter::paint(QPainter& canvas, QSizeF size) const {
    const ChartLayout drawing = layout(size);
    if (drawing.scale <= 0)
        return;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    // Moving before scaling matters: the origin is in canvas units, the marks in design units.
    canvas.translate(drawing.origin);
    canvas.scale(drawing.scale, drawing.scale);
    for (const ChartMark& mark : drawing.marks) {
        switch (mark.kind) {
        case ChartMark::Fill:
            canvas.fillPath(mark.path, mark.color);
            break;
        case ChartMark::Stroke: {
            QPen pen(mark.color, mark.width);
            // QPen's default square cap would lengthen each line by half its width at both ends.
            pen.setCapStyle(Qt::FlatCap);
            canvas.strokePath(mark.path, pen);
            break;
        }
        case ChartMark::Text:
            paintLabel(canvas, mark.label, kLabelColor);
            break;
        }
    }
    canvas.restore();
}

// Compares the data as read, so a change in the map that reading ignores does not ask for a
// repaint.
bool NoteChartPainter::shouldRepaint(const NoteChartPainter& old) const {
    return color_ != old.color_ || data_ != old.data_;
}

// Draws at most two lines from the top left corner `label.at`, and ends the second with an
// ellipsis when text is left over.
void NoteChartPainter::paintLabel(QPainter& canvas, const ChartLabel& label, const QColor& color) {
    if (label.text.isEmpty() || !(label.size > 0))
        return;
    QString text = label.text.left(kLabelTextLimit);
    // QTextLayout does not break a line at a newline character but does at a line separator.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QFont font;
    font.setPixelSize(kReferencePixels);
    // Among the labels made here this makes the title (20) and the ring's total (24) bold; the
    // others are 16 or smaller.
    font.setWeight(label.size >= 18 ? QFont::DemiBold : QFont::Normal);
    const double factor = label.size / kReferencePixels;
    // The width has to be given in reference pixels: size 15 and width 190 give a factor of 0.15
    // and a width of about 1267.
    const double width = std::max(1.0, label.width) / factor;

    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    double y = 0;
    first.setLineWidth(width);
    first.setPosition(QPointF(0, y));
    y += first.height();
    // Invalid when the first line has taken the whole text; the second is then neither placed nor
    // drawn.
    QTextLine second = layout.createLine();
    bool cut = false;
    if (second.isValid()) {
        second.setLineWidth(width);
        second.setPosition(QPointF(0, y));
        // Text is missing if some remains after the second line or if the limit above has already
        // dropped some.
        cut = second.textStart() + second.textLength() < text.size() || label.text.size() > kLabelTextLimit;
    }
    layout.endLayout();

    canvas.save();
    canvas.translate(label.at);
    canvas.scale(factor, factor);
    canvas.setPen(color);
    first.draw(&canvas, QPointF(0, 0));
    if (second.isValid() && !cut) {
        second.draw(&canvas, QPointF(0, 0));
    } else if (second.isValid()) {
        QString rest = text.mid(second.textStart());
        // The rest is drawn as one line, so its line breaks become spaces.
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        const QFontMetricsF metrics(font);
        // The ellipsis is added before eliding, so that it shows even where the rest fits the
        // width, as when a line break and not the width ended the second line.
        const QString shown = metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
        canvas.setFont(font);
        // drawText places text by its baseline, hence the ascent added to the top of the line.
        canvas.drawText(QPointF(0, second.y() + second.ascent()), shown);
    }
    canvas.restore();
}

// The callback captures nothing and reads the chart map anew on each call, so it holds no state
// between drawings.
void installNoteChartPainter() {
    setNoteChartPainter([](QPainter& canvas, const JsonMap& chart, quint32 color, QSizeF size) {
        // fromRgba keeps the alpha of the packed colour; building a QColor from the bare number
        // would make it opaque.
        NoteChartPainter(chart, QColor::fromRgba(color)).paint(canvas, size);
    });
}

}  // namespace notes
