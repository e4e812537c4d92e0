#pragma once

// The data of a chart object: the chart map {"kind", "title", "rows"} stored with the
// page object, read for drawing and built from the chart editor's fields.

#include "model/JsonMap.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace boost::json {
class value;
}

namespace notes {

struct ChartRow {
    QString label;
    double value = 0;
    friend bool operator==(const ChartRow&, const ChartRow&) = default;
};

// A chart map read for drawing. Reading never fails: a "kind" or "title" that is not
// text reads as empty, "rows" that is not a list as no rows, a row that is not a list
// of two items is skipped, a value that is not a finite number counts as 0, and values
// are clamped into +-kChartValueLimit. Only the first kChartMaxRows rows are kept.
struct ChartData {
    QString kind;
    QString title;
    QList<ChartRow> rows;

    static ChartData read(const JsonMap& chart);
    friend bool operator==(const ChartData&, const ChartData&) = default;
};

inline constexpr int kChartMaxRows = 30;
inline constexpr double kChartValueLimit = 1e12;

// The kinds offered by the chart editor, in its order.
const QStringList& chartKinds();

// The text form of one JSON item as a label: text as it stands, numbers in their
// shortest decimal form, anything else as its JSON text.
QString chartItemText(const boost::json::value& item);

// The shortest decimal form of a real number with at least one digit after the point
// (30 -> "30.0", 2.25 -> "2.25").
QString chartNumberText(double value);

// The colour of row `index`: the chart colour's hue turned by 0, +24, -28, +52, -52
// degrees (by index mod 5), saturation and lightness set per row; alpha kept.
QColor chartRowColor(const QColor& chartColor, int index);

// The chart editor's rule for its fields: the map, or none when a value does not parse
// as a decimal number (white space around it allowed), is not finite or exceeds 10^12
// in size, when a pie or donut has a negative value or only zeros, or when the row count
// is outside 1 .. 30.
std::optional<JsonMap> buildChartMap(const QString& kind, const QString& title,
                                     const QList<std::pair<QString, QString>>& rows);
// The message shown when buildChartMap refuses.
QString chartValueError();

// Parses one value field; none when it is not a decimal number.
std::optional<double> parseChartValue(const QString& text);

}  // namespace notes
