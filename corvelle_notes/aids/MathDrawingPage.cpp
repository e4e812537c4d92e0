// Drawing a figure as a new page of ink: every line, curve, tick, dot and edge becomes a
// stroke in the caller's pen, every text a text object; the items are checked strictly
// and the first bad one stops the drawing with its sentence.

#include "aids/MathDrawing.h"

#include "aids/MathDrawingText.h"
#include "ink/TextMeasurer.h"
#include "model/FormatError.h"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

using jsonfield::find;

// Every check in these helpers ends here. Because it never returns, the code after a check may use
// the pointer or value just tested without another guard.
[[noreturn]] void fail(const char16_t* sentence) { throw FormatError(QString::fromUtf16(sentence)); }

// Built on first use and then shared by every label of every page, so the measurer is not set up
// again for each text.
const FontTextMeasurer& labelFonts() {
    static const FontTextMeasurer measurer;
    return measurer;
}

// A number of an item: an integer or a finite double of magnitude at most 1,000,000;
// a missing value reads as the default.
double number(const boost::json::value* value, double fallback = 0) {
    if (!jsonfield::present(value))
        return fallback;
    // Only a missing value gets the fallback. One that is present but is no finite number, or is
    // too large, stops the drawing instead of quietly turning into the default.
    const std::optional<double> result = jsonfield::finiteNumberOrNone(value);
    if (!result || std::abs(*result) > 1'000'000)
        fail(u"図の座標が不正です。");
    return *result;
}

// Gives null both for a missing value and for one that is no array, so callers need a single test.
// The pointer refers into the caller's JSON and owns nothing.
const boost::json::array* listOf(const boost::json::value* value) {
    return value != nullptr && value->is_array() ? &value->get_array() : nullptr;
}

// An index past the end gives null, which number() reads as its default. Callers that need a value
// there must therefore check the list's size first.
const boost::json::value* entry(const boost::json::array& list, size_t index) {
    return index < list.size() ? &list[index] : nullptr;
}

// The text of a tick value: integers as integers, else 5 significant digits without
// trailing zeros (exponent forms stay as they are).
QString tickText(double v) {
    // The bound keeps the cast within qint64 and below 2^53, where doubles still hold each integer
    // exactly. 3.0 gives "3".
    if (std::isfinite(v) && v == std::round(v) && std::abs(v) < 9e15)
        return QString::number(qint64(v));
    // Five significant digits, written as with toPrecision(5).
    const QString scientific = QString::number(v, 'e', 4);
    // The exponent is taken after rounding to five digits, not from v itself. 9.99996 becomes
    // "1.0000e+01", so the exponent is 1, three decimals are written and the result is "10".
    const int exponent = scientific.mid(scientific.indexOf(QLatin1Char('e')) + 1).toInt();
    QString text;
    // Very small or large values keep the whole mantissa and get an exponent without padding:
    // 0.00000015 becomes "1.5000e-7".
    if (exponent < -6 || exponent >= 5) {
        const QString mantissa = scientific.left(scientific.indexOf(QLatin1Char('e')));
        text = mantissa + QStringLiteral("e") + (exponent >= 0 ? QStringLiteral("+") : QStringLiteral("-")) +
               QString::number(std::abs(exponent));
        return text;
    }
    // 4 - exponent decimals make five significant digits in total: 0.25 has exponent -1, is
    // written "0.25000" and is then cut to "0.25".
    text = QString::number(v, 'f', 4 - exponent);
    // Zeros are cut only behind a decimal point. 12340.4 is written as "12340", and without this
    // test its last digit would be lost.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// Where a label's text stands against its anchor: -1 .. 1 on each axis.
struct Alignment {
    // With -1 the text starts at the anchor, with 0 it is centred on it and with 1 it ends there;
    // label() moves the text back by (value + 1) / 2 of its extent.
    double x = -1;
    double y = -1;
};
constexpr Alignment kTopLeft{-1, -1};
constexpr Alignment kTopCenter{0, -1};
constexpr Alignment kCenterRight{1, 0};

// Builds one page and is used for one draw() call, since the page, the z counter and the point
// total carry over from item to item. Items give sheet coordinates; point() and sheet() turn them
// into page coordinates, and stroke(), dot() and label() take page coordinates, so fixed distances
// have to be multiplied by s_ first.
class FigurePage {
public:
    // The smaller ratio is the scale, so the whole sheet fits without distortion, and the space
    // left over is split evenly. On a page twice as wide and three times as high as the sheet, s_
    // is 2 and the offset is half a sheet height from the top. offset_ needs s_ and z_ needs
    // page_, so the members must stay declared in this order.
    explicit FigurePage(const MathPageStyle& style)
        : style_(style),
          page_(std::make_shared<NotePage>(NotePageOptions{
              .paper = QStringLiteral("plain"), .width = style.pageWidth, .height = style.pageHeight})),
          s_(std::min(style.pageWidth / MathDrawing::kSheetWidth, style.pageHeight / MathDrawing::kSheetHeight)),
          offset_((style.pageWidth - MathDrawing::kSheetWidth * s_) / 2,
                  (style.pageHeight - MathDrawing::kSheetHeight * s_) / 2),
          z_(page_->nextZ()) {}

    NotePagePtr draw(const MathDrawing& figure) {
        // The title is cut to the label limit first, since label() would reject a longer one and
        // stop the whole figure.
        label(sheet(QPointF(60, 50)), mathtext::firstCodePoints(figure.title(), MathDrawing::kMaxLabelLength), 20);
        // Items are drawn in list order and take rising z values, so a later item lies above an
        // earlier one. An item without a type matches no branch and fails like an unknown type.
        for (const JsonMap& item : figure.items()) {
            const boost::json::object& object = item.object();
            const std::optional<QString> type = item.textValue(u"type");
            if (type == QLatin1String("path"))
                path(object);
            else if (type == QLatin1String("ellipse"))
                ellipse(object);
            else if (type == QLatin1String("point"))
                pointItem(object);
            else if (type == QLatin1String("cuboid"))
                cuboid(object);
            else if (type == QLatin1String("graph"))
                graph(object);
            else if (type == QLatin1String("label"))
                labelItem(object);
            else
                fail(u"未対応の図の要素です。");
        }
        // Texts alone do not make a figure: a list with nothing but labels ends here.
        if (page_->ink.isEmpty())
            fail(u"線を生成できませんでした。");
        return page_;
    }

private:
    // Held by reference, so the caller's style must outlive this object.
    const MathPageStyle& style_;
    NotePagePtr page_;
    // Page units per sheet unit.
    double s_;
    QPointF offset_;
    // Next stacking position. Strokes, dots and texts all draw from this one counter, so no two
    // objects of the page share a z value.
    qint64 z_;
    // Points of all strokes so far on the page, checked against kMaxLinePoints. Dots do not add to
    // it.
    int linePoints_ = 0;

    QPointF sheet(QPointF p) const { return QPointF(p.x() * s_ + offset_.x(), p.y() * s_ + offset_.y()); }

    // A sheet point [x, y] that must lie on the sheet; its page point.
    QPointF point(const boost::json::value* value, QPointF* sheetPoint = nullptr) const {
        // Exactly two entries are required, because number() would read a missing coordinate as 0
        // and move the point to the sheet's edge unnoticed.
        const boost::json::array* list = listOf(value);
        if (list == nullptr || list->size() != 2)
            fail(u"図の点が不正です。");
        const QPointF p(number(entry(*list, 0)), number(entry(*list, 1)));
        // The borders themselves count as on the sheet. The test uses sheet units, before scaling,
        // so the result does not depend on the page size.
        if (p.x() < 0 || p.x() > MathDrawing::kSheetWidth || p.y() < 0 || p.y() > MathDrawing::kSheetHeight)
            fail(u"図が用紙の範囲外です。");
        if (sheetPoint != nullptr)
            *sheetPoint = p;
        return sheet(p);
    }

    // Takes page points. Without options, or without a true "dashed" in them, the line keeps the
    // pattern of the caller's pen.
    void stroke(QList<QPointF> points, const boost::json::object* options = nullptr) {
        if (points.isEmpty())
            return;
        // Both limits are tested before the stroke is added, and the total covers the whole
        // figure, so many small items can reach it as well as one large one.
        linePoints_ += int(points.size());
        if (linePoints_ > MathDrawing::kMaxLinePoints || page_->ink.size() >= MathDrawing::kMaxStrokes)
            fail(u"図が複雑すぎます。");
        const bool dashed = options != nullptr && jsonfield::isTrue(*options, "dashed");
        // Read before the points are moved into the Ink, because the pressure list needs one entry
        // for each point and the moved list can no longer be asked.
        const qsizetype count = points.size();
        page_->ink.append(std::make_shared<Ink>(std::move(points), style_.color, style_.strokeWidth,
                                                InkOptions{.z = z_++,
                                                           .layerId = page_->activeLayerId,
                                                           .penStyle = style_.penStyle,
                                                           .smooth = false,
                                                           .linePattern = dashed ? QStringLiteral("dash") : style_.linePattern,
                                                           .pressures = QList<double>(count, 1.0),
                                                           .marker = style_.marker}));
    }

    void dot(QPointF centre, const boost::json::object& options) {
        if (page_->ink.size() >= MathDrawing::kMaxStrokes)
            fail(u"図が複雑すぎます。");
        // A radius that is a number is pulled into 2 to 10, so 50 draws as 10, while a value that
        // is no number fails inside number().
        const double radius = std::clamp(number(find(options, "radius"), 4), 2.0, 10.0);
        // A dot is a stroke of two points only 0.001 apart whose width is the diameter: radius 4
        // at scale 1.5 gives a width of 12. The pattern is fixed to solid, so a dashed pen does
        // not affect it.
        page_->ink.append(std::make_shared<Ink>(QList<QPointF>{centre, centre + QPointF(0.001, 0)}, style_.color,
                                                2 * radius * s_,
                                                InkOptions{.z = z_++,
                                                           .layerId = page_->activeLayerId,
                                                           .penStyle = style_.penStyle,
                                                           .smooth = false,
                                                           .linePattern = QStringLiteral("solid"),
                                                           .pressures = {1.0, 1.0}}));
    }

    // Places a text in three steps: measure it unwrapped, choose a box width that fits the page,
    // then measure again at that width to get the height and the final position. The size is in
    // sheet units and scaled here, while the anchor is already a page point. Empty text fails.
    void label(QPointF anchor, const QString& text, double size = 15, Alignment alignment = kTopLeft) {
        const qsizetype length = mathtext::codePointCount(text);
        if (length < 1 || length > MathDrawing::kMaxLabelLength || page_->texts.size() >= MathDrawing::kMaxTexts)
            fail(u"ラベルが不正です。");
        const double pageWidth = style_.pageWidth;
        const double pageHeight = style_.pageHeight;
        // A provisional left edge that leaves at least 32 units to the right on pages wider than
        // that, so the width computed below does not shrink to nothing.
        const double x0 = std::clamp(anchor.x(), 0.0, std::max(0.0, pageWidth - 32));
        auto object = std::make_shared<NoteText>(
            text, style_.color, x0, anchor.y(),
            NoteTextOptions{.z = z_++, .layerId = page_->activeLayerId, .fontSize = size * s_});
        const TextExtent line = labelFonts().measure(object->span(), 1e9);
        // The 17 is the 16 units kept beside the text plus one spare, so a line that fits does not
        // wrap. Near the right edge the remaining space wins: on an 800 wide page with x0 at 700,
        // a 150 wide text gets a box of 100 and wraps at 84.
        const double width =
            std::max(17.0, std::min(pageWidth, std::min(pageWidth - x0, std::ceil(line.widestLine + 17))));
        const TextExtent laidOut = labelFonts().measure(object->span(), std::max(1.0, width - 16));
        object->width = width;
        object->height = std::ceil(laidOut.height + 36);
        const double insetTop = object->textContentInsets().top();
        // Aligns the text rather than its box, which is why 8, half of the 16 units beside the
        // text, comes off. With alignment 1, anchor 300 and a 40 wide line, the box starts at 300
        // - 8 - 40 = 252. The clamp then keeps the box on the page, even if that moves the text
        // off its anchor.
        object->x = std::clamp(anchor.x() - 8 - (alignment.x + 1) * laidOut.widestLine / 2, 0.0,
                               std::max(0.0, pageWidth - width));
        object->y = std::clamp(anchor.y() - insetTop - (alignment.y + 1) * laidOut.height / 2, 0.0,
                               std::max(0.0, pageHeight - object->height));
        page_->texts.append(std::move(object));
    }

    void path(const boost::json::object& item) {
        const boost::json::array* list = listOf(find(item, "points"));
        if (list == nullptr || list->size() < 2 || list->size() > 512)
            fail(u"線の点数が不正です。");
        QList<QPointF> points;
        // One place more than the list, for the repeated first point of a closed path.
        points.reserve(qsizetype(list->size()) + 1);
        for (const boost::json::value& p : *list)
            points.append(point(&p));
        // Closing repeats the first point, so a closed triangle is a stroke of four points, and
        // the extra one counts toward the point limit.
        if (jsonfield::isTrue(item, "closed"))
            points.append(points.first());
        stroke(std::move(points), &item);
    }

    void ellipse(const boost::json::object& item) {
        QPointF centreSheet;
        const QPointF centre = point(find(item, "center"), &centreSheet);
        const double rx = number(find(item, "rx"));
        const double ry = number(find(item, "ry"));
        if (!(rx > 0 && rx <= 380 && ry > 0 && ry <= 460))
            fail(u"円の大きさが不正です。");
        // point() has checked the centre alone. This keeps the full extent on the sheet, in sheet
        // units like rx and ry, which is why the unscaled centre is needed.
        if (centreSheet.x() - rx < 0 || centreSheet.x() + rx > MathDrawing::kSheetWidth || centreSheet.y() - ry < 0 ||
            centreSheet.y() + ry > MathDrawing::kSheetHeight)
            fail(u"円が用紙の範囲外です。");
        QList<QPointF> points;
        points.reserve(193);
        // 192 steps of pi/96 make one full turn, and the 193rd point falls on the first again to
        // close the outline. At k = 48 the angle is pi/2, which is the lowest point because y
        // grows downward.
        for (int k = 0; k <= 192; ++k) {
            const double angle = k * std::numbers::pi / 96;
            points.append(centre + QPointF(std::cos(angle) * rx * s_, std::sin(angle) * ry * s_));
        }
        stroke(std::move(points), &item);
    }

    void pointItem(const boost::json::object& item) {
        const QPointF at = point(find(item, "at"));
        dot(at, item);
        // A label that is no string is ignored, but an empty string reaches label() and fails
        // there. The offset puts the text to the upper right of the dot.
        if (const boost::json::value* text = find(item, "label"); text != nullptr && text->is_string())
            label(at + QPointF(8 * s_, -24 * s_), jsonfield::fromJsonString(text->get_string()));
    }

    void cuboid(const boost::json::object& item) {
        const boost::json::array* origin = listOf(find(item, "origin"));
        const boost::json::array* size = listOf(find(item, "size"));
        const boost::json::array* depth = listOf(find(item, "depth"));
        if (origin == nullptr || origin->size() != 2 || size == nullptr || size->size() != 2 || depth == nullptr ||
            depth->size() != 2)
            fail(u"立体の寸法が不正です。");
        const double ox = number(entry(*origin, 0)), oy = number(entry(*origin, 1));
        const double w = number(entry(*size, 0)), h = number(entry(*size, 1));
        const double dx = number(entry(*depth, 0)), dy = number(entry(*depth, 1));
        // Width and height must be positive, and the depth must shift the back face by at least
        // one unit in total, or the two faces would coincide.
        if (!(w > 0 && h > 0 && std::abs(dx) + std::abs(dy) >= 1))
            fail(u"立体の寸法が不正です。");
        // Corners 0 to 3 are the front face, clockwise on the page from the origin at its upper
        // left; 4 to 7 are the same corners moved by the depth. The edge table, the hidden corner
        // and the order of the labels all rely on this numbering.
        const std::array<QPointF, 8> corners{QPointF(ox, oy),           QPointF(ox + w, oy),
                                             QPointF(ox + w, oy + h),   QPointF(ox, oy + h),
                                             QPointF(ox + dx, oy + dy), QPointF(ox + w + dx, oy + dy),
                                             QPointF(ox + w + dx, oy + h + dy), QPointF(ox + dx, oy + h + dy)};
        std::array<QPointF, 8> v;
        for (size_t i = 0; i < 8; ++i) {
            // Each corner is packed as a JSON pair so that it passes the same sheet check in
            // point() as a point given directly. One corner off the sheet stops the drawing.
            const boost::json::value pair(boost::json::array{corners[i].x(), corners[i].y()});
            v[i] = point(&pair);
        }
        static const boost::json::object dashed{{"dashed", true}};
        // Four front edges, four back edges, then the four that join each front corner to its back
        // corner.
        constexpr std::array<std::pair<int, int>, 12> edges{
            {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}};
        for (const auto& [a, b] : edges) {
            // Corner 7 is the lower left of the back face, out of sight when the depth runs to the
            // right and up. Its three edges, 6-7, 7-4 and 3-7, are dashed.
            const bool hidden = a == 7 || b == 7;
            stroke({v[size_t(a)], v[size_t(b)]}, hidden ? &dashed : nullptr);
        }
        if (const boost::json::value* labels = find(item, "labels"); labels != nullptr && labels->is_array()) {
            const boost::json::array& names = labels->get_array();
            if (names.size() != 8)
                fail(u"頂点名は8個指定してください。");
            // The names follow the corner numbering: front face first, then back face.
            for (size_t i = 0; i < 8; ++i)
                label(v[i] + QPointF(-10 * s_, -25 * s_), mathtext::textForm(names[i]));
        }
        if (const boost::json::value* dimensions = find(item, "dimensions"); jsonfield::present(dimensions)) {
            const boost::json::array* texts = listOf(dimensions);
            if (texts == nullptr || texts->size() != 3)
                fail(u"辺の長さが不正です。");
            // The texts are width, height and depth in that order: below the lower front edge,
            // left of the left front edge, and beside the upper right edge that runs back. An
            // empty one is skipped, so a single length can be left out.
            const std::array<QPointF, 3> places{(v[2] + v[3]) / 2 + QPointF(0, 12 * s_),
                                                (v[0] + v[3]) / 2 + QPointF(-48 * s_, 0),
                                                (v[1] + v[5]) / 2 + QPointF(8 * s_, -24 * s_)};
            for (size_t i = 0; i < 3; ++i) {
                const QString text = mathtext::textForm((*texts)[i]);
                if (!text.isEmpty())
                    label(places[i], text);
            }
        }
    }

    // Picks a step of 1, 2, 5 or 10 times a power of ten, rounded up from an eighth of the span. A
    // span of 20 gives q = 2.5, k = 1, r = 2.5 and so a step of 5. The span must be positive for
    // the logarithm.
    static double tickStep(double span) {
        const double q = span / 8;
        const double k = std::pow(10.0, std::floor(std::log10(q)));
        const double r = q / k;
        return k * (r <= 1 ? 1 : r <= 2 ? 2 : r <= 5 ? 5 : 10);
    }

    void graph(const boost::json::object& item) {
        const boost::json::array* box = listOf(find(item, "box"));
        const boost::json::array* range = listOf(find(item, "range"));
        if (box == nullptr || box->size() != 4 || range == nullptr || range->size() != 4)
            fail(u"グラフの範囲が不正です。");
        // The box is left, top, right, bottom in sheet units. Its two corners are repacked as
        // pairs so that point() checks and scales them; the range below is in the graph's own
        // units.
        const boost::json::value topLeftValue(boost::json::array{(*box)[0], (*box)[1]});
        const boost::json::value bottomRightValue(boost::json::array{(*box)[2], (*box)[3]});
        const QPointF topLeft = point(&topLeftValue);
        const QPointF bottomRight = point(&bottomRightValue);
        const double xmin = number(entry(*range, 0)), xmax = number(entry(*range, 1));
        const double ymin = number(entry(*range, 2)), ymax = number(entry(*range, 3));
        // Strict order matters, since map() divides by both spans and tickStep() needs them above
        // zero.
        if (!(xmin < xmax && ymin < ymax && bottomRight.x() > topLeft.x() && bottomRight.y() > topLeft.y()))
            fail(u"グラフの範囲が不正です。");
        const double left = topLeft.x(), right = bottomRight.x(), top = topLeft.y(), bottom = bottomRight.y();
        // Turns graph values into page points, with y flipped because page y grows downward. With
        // x from -5 to 5 and a box from 100 to 500, x = 0 lands at 300.
        auto map = [&](double x, double y) {
            return QPointF(left + (x - xmin) / (xmax - xmin) * (right - left),
                           bottom - (y - ymin) / (ymax - ymin) * (bottom - top));
        };

        // An axis is drawn only where zero lies in the range of the other coordinate.
        if (ymin <= 0 && 0 <= ymax)
            stroke({map(xmin, 0), map(xmax, 0)});
        if (xmin <= 0 && 0 <= xmax)
            stroke({map(0, ymin), map(0, ymax)});
        // Where ticks and guides attach. If zero is out of range they move to the nearest edge:
        // for y from 2 to 10, axisY is 2 and the x ticks sit on the lower edge.
        const double axisY = std::clamp(0.0, ymin, ymax);
        const double axisX = std::clamp(0.0, xmin, xmax);

        // Ticks are on unless the item says false. Turning them off also drops the names x, y and
        // O, but not the axis lines.
        if (jsonfield::isNotFalse(item, "ticks")) {
            const double xStep = tickStep(xmax - xmin);
            // Index of the first multiple of the step inside the range: xmin = -3.5 with step 1
            // starts at -3. Each tick is computed from its index, so rounding errors do not add up
            // along the axis.
            const double xFirst = std::ceil(xmin / xStep);
            for (int j = 0; j <= 15; ++j) {
                const double x = (xFirst + j) * xStep;
                if (x > xmax)
                    break;
                const QPointF tick = map(x, axisY);
                stroke({tick - QPointF(0, 4 * s_), tick + QPointF(0, 4 * s_)});
                // Zero gets a tick but no number, as the origin is marked with O below. The
                // tolerance catches a value that misses zero through rounding.
                if (std::abs(x) > xStep * 0.001)
                    label(tick + QPointF(0, 8 * s_), tickText(x), 12, kTopCenter);
            }
            const double yStep = tickStep(ymax - ymin);
            const double yFirst = std::ceil(ymin / yStep);
            for (int j = 0; j <= 15; ++j) {
                const double y = (yFirst + j) * yStep;
                if (y > ymax)
                    break;
                const QPointF tick = map(axisX, y);
                stroke({tick - QPointF(4 * s_, 0), tick + QPointF(4 * s_, 0)});
                if (std::abs(y) > yStep * 0.001)
                    label(tick + QPointF(-10 * s_, 0), tickText(y), 12, kCenterRight);
            }
            label(map(xmax, axisY) + QPointF(8 * s_, 0), QStringLiteral("x"), 15);
            label(map(axisX, ymax) + QPointF(8 * s_, -20 * s_), QStringLiteral("y"), 15);
            if (xmin <= 0 && 0 <= xmax && ymin <= 0 && 0 <= ymax)
                label(map(0, 0) + QPointF(-20 * s_, 6 * s_), QStringLiteral("O"), 12);
        }

        if (const boost::json::value* equation = find(item, "equation");
            equation != nullptr && equation->is_string() && !equation->get_string().empty())
            label(topLeft + QPointF(0, -32 * s_), jsonfield::fromJsonString(equation->get_string()), 18);

        if (const boost::json::value* boundaries = find(item, "boundaries"); jsonfield::present(boundaries)) {
            const boost::json::array* list = listOf(boundaries);
            if (list == nullptr || list->size() > 12)
                fail(u"境界線が多すぎます。");
            static const boost::json::object dashed{{"dashed", true}};
            for (const boost::json::value& value : *list) {
                const boost::json::object* boundary = value.is_object() ? &value.get_object() : nullptr;
                const boost::json::value* axis = boundary != nullptr ? find(*boundary, "axis") : nullptr;
                // The axis names the coordinate that is held fixed: "x" with value 2 is a vertical
                // line at x = 2, and "y" is a horizontal one.
                const bool alongX = axis != nullptr && axis->is_string() && axis->get_string() == "x";
                const bool alongY = axis != nullptr && axis->is_string() && axis->get_string() == "y";
                if (!alongX && !alongY)
                    fail(u"境界線が不正です。");
                // The boundary pointer cannot be null here, because a value that is no object has
                // neither axis and has already failed. A missing value reads as 0.
                const double at = number(find(*boundary, "value"));
                if (alongX ? (at < xmin || at > xmax) : (at < ymin || at > ymax))
                    fail(u"境界線が範囲外です。");
                const QPointF from = alongX ? map(at, ymin) : map(xmin, at);
                const QPointF to = alongX ? map(at, ymax) : map(xmax, at);
                stroke({from, to}, &dashed);
                const boost::json::value* name = find(*boundary, "label");
                // Without a string label the text is built from the value, such as "x=2". It
                // stands at the upper end of a vertical line or the right end of a horizontal one.
                const QString text = name != nullptr && name->is_string()
                                         ? jsonfield::fromJsonString(name->get_string())
                                         : (alongX ? QStringLiteral("x=") : QStringLiteral("y=")) + tickText(at);
                label(to + QPointF(6 * s_, 4 * s_), text, 13);
            }
        }

        if (const boost::json::value* points = find(item, "points"); jsonfield::present(points)) {
            const boost::json::array* list = listOf(points);
            if (list == nullptr || list->size() > 16)
                fail(u"重要点が多すぎます。");
            static const boost::json::object dashed{{"dashed", true}};
            for (const boost::json::value& value : *list) {
                if (!value.is_object())
                    fail(u"重要点が不正です。");
                const boost::json::object& entryObject = value.get_object();
                const double x = number(find(entryObject, "x"));
                const double y = number(find(entryObject, "y"));
                // Points on the border of the range are accepted. Missing coordinates read as 0
                // and are tested like given ones.
                if (x < xmin || x > xmax || y < ymin || y > ymax)
                    fail(u"重要点が範囲外です。");
                const QPointF at = map(x, y);
                // The guides run from the axes, or from the edge standing in for an axis that is
                // out of range, to the point.
                if (jsonfield::isTrue(entryObject, "guides")) {
                    stroke({map(x, axisY), at}, &dashed);
                    stroke({map(axisX, y), at}, &dashed);
                }
                dot(at, entryObject);
                const boost::json::value* name = find(entryObject, "label");
                const QString text = name != nullptr && name->is_string()
                                         ? jsonfield::fromJsonString(name->get_string())
                                         : QStringLiteral("(") + tickText(x) + QStringLiteral(", ") + tickText(y) +
                                               QStringLiteral(")");
                label(at + QPointF(8 * s_, -25 * s_), text);
            }
        }

        // The curve comes last and so lies above the axes, boundaries and points. It is required:
        // a graph with neither coefficients nor a known function fails there.
        curve(item, xmin, xmax, ymin, ymax, map, bottom - top);
    }

    // Samples the function at even steps and draws it as one stroke for each unbroken run of
    // visible points. A template because map is a lambda, whose type has no name.
    template <typename Map>
    void curve(const boost::json::object& item, double xmin, double xmax, double ymin, double ymax, const Map& map,
               double boxHeight) {
        enum class Kind { Polynomial, Sin, Cos, Tan, Sqrt, Log, Exp, Abs };
        Kind kind = Kind::Polynomial;
        QList<double> coefficients;
        // Coefficients win over a function name if both are given. They are listed from the
        // constant term upward, and seven of them allow degree 6.
        if (const boost::json::array* list = listOf(find(item, "coefficients"))) {
            if (list->empty() || list->size() > 7)
                fail(u"多項式の次数が不正です。");
            for (const boost::json::value& c : *list)
                coefficients.append(number(&c));
        } else {
            const std::optional<QString> name = [&]() -> std::optional<QString> {
                const boost::json::value* f = find(item, "function");
                if (f == nullptr || !f->is_string())
                    return std::nullopt;
                return jsonfield::fromJsonString(f->get_string());
            }();
            static const std::array<std::pair<const char*, Kind>, 7> names{{{"sin", Kind::Sin},
                                                                            {"cos", Kind::Cos},
                                                                            {"tan", Kind::Tan},
                                                                            {"sqrt", Kind::Sqrt},
                                                                            {"log", Kind::Log},
                                                                            {"exp", Kind::Exp},
                                                                            {"abs", Kind::Abs}}};
            const auto found = std::find_if(names.begin(), names.end(), [&](const auto& entry) {
                return name && *name == QLatin1String(entry.first);
            });
            if (found == names.end())
                fail(u"未対応の関数です。");
            kind = found->second;
        }
        // These shape the named functions only, as amplitude * f(frequency * x + phase) + offset.
        // They are read for polynomials too, so a bad value fails there as well.
        const double amplitude = number(find(item, "amplitude"), 1);
        const double frequency = number(find(item, "frequency"), 1);
        const double phase = number(find(item, "phase"), 0);
        const double offset = number(find(item, "offset"), 0);

        // The domain may narrow the drawn part but must stay within the shown x range; without one
        // the curve spans the whole range.
        double lo = xmin, hi = xmax;
        if (const boost::json::value* domain = find(item, "domain"); jsonfield::present(domain)) {
            const boost::json::array* list = listOf(domain);
            if (list == nullptr || list->size() != 2)
                fail(u"定義域が不正です。");
            lo = number(entry(*list, 0));
            hi = number(entry(*list, 1));
            if (!(xmin <= lo && lo < hi && hi <= xmax))
                fail(u"定義域が表示範囲外です。");
        }

        auto f = [&](double x) {
            if (kind == Kind::Polynomial) {
                double result = 0;
                // Horner's scheme from the highest term down: 1, 0, 2 at x = 3 goes 2, 6, 19,
                // which is 1 + 2 * 9.
                for (qsizetype i = coefficients.size() - 1; i >= 0; --i)
                    result = result * x + coefficients[i];
                return result;
            }
            const double t = frequency * x + phase;
            double v = 0;
            // A root of a negative number or a logarithm of zero raises no error here. It gives
            // NaN or an infinity, which the sampling loop treats as a gap.
            switch (kind) {
            case Kind::Sin: v = std::sin(t); break;
            case Kind::Cos: v = std::cos(t); break;
            case Kind::Tan: v = std::tan(t); break;
            case Kind::Sqrt: v = std::sqrt(t); break;
            case Kind::Log: v = std::log(t); break;
            case Kind::Exp: v = std::exp(t); break;
            case Kind::Abs: v = std::abs(t); break;
            case Kind::Polynomial: break;
            }
            return amplitude * v + offset;
        };

        QList<QPointF> run;
        // Ends the current run. A single point makes no line and is dropped, and the list is set
        // anew because stroke() may have taken its contents.
        auto finishRun = [&] {
            if (run.size() >= 2)
                stroke(std::move(run), &item);
            run = {};
        };
        // 513 samples, including both ends of the domain.
        for (int i = 0; i <= 512; ++i) {
            const double x = lo + i * (hi - lo) / 512;
            const double y = f(x);
            // Values outside the y range are left out, not clipped, so a line ends at its last
            // sample inside the box.
            if (!std::isfinite(y) || y < ymin || y > ymax) {
                finishRun();
                continue;
            }
            const QPointF p = map(x, y);
            // A jump of more than 0.4 of the box height between neighbours is taken as a break,
            // such as tan passing a pole. In a 300 high box that is 120 units; the new point then
            // begins the next run.
            if (!run.isEmpty() && std::abs(p.y() - run.last().y()) > 0.4 * boxHeight)
                finishRun();
            run.append(p);
        }
        finishRun();
    }

    void labelItem(const boost::json::object& item) {
        const QPointF at = point(find(item, "at"));
        const boost::json::value* text = find(item, "text");
        const QString written = text == nullptr ? QString() : mathtext::textForm(*text);
        const qsizetype length = mathtext::codePointCount(written);
        // Tested before label() so that a bad length gets its own sentence. Missing text counts as
        // empty and fails here too.
        if (length < 1 || length > MathDrawing::kMaxLabelLength)
            fail(u"ラベルが長すぎます。");
        label(at, written, 18);
    }
};

}  // namespace

NotePagePtr MathDrawing::page(const MathPageStyle& style) const {
    // A new builder for each call, so the limits start from zero and repeated calls share no page.
    FigurePage page(style);
    return page.draw(*this);
}

NotePagePtr MathDrawing::pageAfter(const NotePage& source, MathPageStyle pen) const {
    // pen is a copy, so only this call sees the source's size. It must be set before drawing,
    // because scale and centring come from it.
    pen.pageWidth = source.width;
    pen.pageHeight = source.height;
    NotePagePtr drawn = page(pen);
    // The builder makes plain paper, so the source's paper and ruling are carried over afterwards
    // to make the new page match.
    drawn->paper = source.paper;
    drawn->ruleColor = source.ruleColor;
    drawn->ruleSpacing = source.ruleSpacing;
    drawn->ruleWidth = source.ruleWidth;
    return drawn;
}

}  // namespace notes
