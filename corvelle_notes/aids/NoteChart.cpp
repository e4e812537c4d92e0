/*
 * Reads a chart map into plain rows for drawing, and checks and writes such a map from the texts
 * of the editor's fields. The two directions differ in strictness: ChartData::read replaces or
 * skips what it cannot use, while buildChartMap refuses the whole input at the first bad value.
 * Both use the same limits and the same row form, a list of label and number. The remaining
 * functions give the number texts, labels and row colours.
 */
#include "aids/NoteChart.h"

#include "model/FormatError.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace notes {

namespace json = boost::json;

namespace {

// A JSON number as a double; none for every other type.
std::optional<double> numberOf(const json::value& value) {
    // Boost.JSON keeps whole numbers in integer kinds, so a parsed 3 is an int64 and a test for
    // double alone would miss it.
    if (value.is_int64())
        return double(value.get_int64());
    if (value.is_uint64())
        return double(value.get_uint64());
    if (value.is_double())
        return value.get_double();
    return std::nullopt;
}

}  // namespace

// These strings are stored as "kind" and compared letter by letter in the chart painter and in
// buildChartMap, so a changed name has to change there too.
const QStringList& chartKinds() {
    static const QStringList kinds{"table", "bar", "horizontal", "line", "area", "pie", "donut"};
    return kinds;
}

QString chartNumberText(double value) {
    // Handled first because to_chars would write "inf" or "nan", to which the end of this function
    // would add ".0".
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    // Plain digits in the usual range; very small or very large numbers in exponent form.
    const double size = std::abs(value);
    // Within this range a sign, "0.", five zeros and at most 17 digits make 25 characters, well
    // inside the buffer.
    const bool plain = size == 0 || (size >= 1e-6 && size < 1e21);
    const std::to_chars_result end = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                           : std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(end.ptr - buffer));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

// Integers stay without a point, so 30 gives "30" while the real number 30.0 gives "30.0".
QString chartItemText(const json::value& item) {
    if (item.is_string())
        return jsonfield::fromJsonString(item.get_string());
    if (item.is_int64())
        return QString::number(item.get_int64());
    if (item.is_uint64())
        return QString::number(item.get_uint64());
    if (item.is_double())
        return chartNumberText(item.get_double());
    try {
        return QString::fromUtf8(jsonfield::writeText(item));
    } catch (const FormatError&) {
        return QString();  // holds a number that JSON text cannot carry
    }
}

ChartData ChartData::read(const JsonMap& chart) {
    ChartData data;
    const json::object& object = chart.object();
    if (const json::value* kind = object.if_contains("kind"); kind && kind->is_string())
        data.kind = jsonfield::fromJsonString(kind->get_string());
    if (const json::value* title = object.if_contains("title"); title && title->is_string())
        data.title = jsonfield::fromJsonString(title->get_string());
    const json::value* rows = object.if_contains("rows");
    if (rows == nullptr || !rows->is_array())
        return data;
    for (const json::value& row : rows->get_array()) {
        // Counts the rows kept so far, so skipped entries do not use up the limit.
        if (data.rows.size() == kChartMaxRows)
            break;
        const json::array* items = row.if_array();
        if (items == nullptr || items->size() != 2)
            continue;
        const std::optional<double> number = numberOf((*items)[1]);
        // A text such as "12" counts as 0, and 5e12 becomes 1e12; the row stays in both cases.
        const double value = number && std::isfinite(*number) ? std::clamp(*number, -kChartValueLimit, kChartValueLimit) : 0.0;
        data.rows.append(ChartRow{chartItemText((*items)[0]), value});
    }
    return data;
}

// The index must not be negative. Hue, saturation and lightness repeat after 5, 3 and 4 rows, so a
// combination comes back only after 60 rows, more than a chart holds.
QColor chartRowColor(const QColor& chartColor, int index) {
    static constexpr double kHueTurns[] = {0, 24, -28, 52, -52};
    const QColor hsl = chartColor.toHsl();
    const double hue = std::max(0.0, double(hsl.hslHueF())) * 360;  // grey has no hue: 0
    // The second fmod brings negative turns back into the circle: hue 10 with index 2 gives -18,
    // then 342.
    const double turned = std::fmod(std::fmod(hue + kHueTurns[index % 5], 360) + 360, 360);
    return QColor::fromHslF(float(turned / 360.0 >= 1 ? 0 : turned / 360.0), float(0.32 + 0.06 * (index % 3)),
                            float(0.39 + 0.1 * (index % 4)), chartColor.alphaF());
}

std::optional<double> parseChartValue(const QString& text) {
    const QByteArray latin = text.trimmed().toLatin1();
    // Characters outside Latin-1 are either dropped, which the size test notices, or turned into a
    // question mark, which from_chars rejects.
    if (latin.isEmpty() || text.trimmed().size() != latin.size())
        return std::nullopt;
    const char* begin = latin.constData();
    const char* end = begin + latin.size();
    // from_chars takes no leading plus. "+5" is read as 5, but the plus stays before a minus so
    // that "+-5" is refused.
    if (*begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    double value = 0;
    const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
    // The whole text has to be used, so "12abc" fails, and so does "1e400", which is out of range.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// One sentence serves each refusal, since the empty result does not tell which rule failed.
QString chartValueError() {
    return QStringLiteral("数値を確認してください。円グラフは0以上・合計0より大きい値が必要です。");
}

std::optional<JsonMap> buildChartMap(const QString& kind, const QString& title,
                                     const QList<std::pair<QString, QString>>& rows) {
    if (rows.isEmpty() || rows.size() > kChartMaxRows)
        return std::nullopt;
    QList<double> values;
    values.reserve(rows.size());
    for (const auto& row : rows) {
        const std::optional<double> value = parseChartValue(row.second);
        // from_chars also accepts "inf" and "nan", hence the finite test. A value beyond the limit
        // is refused here, not clamped as in reading.
        if (!value || !std::isfinite(*value) || std::abs(*value) > kChartValueLimit)
            return std::nullopt;
        values.append(*value);
    }
    // Together the two rules make the total positive, and the pie layout divides by that total.
    if (kind == QLatin1String("pie") || kind == QLatin1String("donut")) {
        const bool negative = std::any_of(values.begin(), values.end(), [](double v) { return v < 0; });
        const bool allZero = std::all_of(values.begin(), values.end(), [](double v) { return v == 0; });
        if (negative || allZero)
            return std::nullopt;
    }
    json::array list;
    list.reserve(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        list.push_back(json::array{jsonfield::toJsonString(rows[i].first), values[i]});
    json::object map;
    map.emplace("kind", jsonfield::toJsonString(kind));
    map.emplace("title", jsonfield::toJsonString(title));
    map.emplace("rows", std::move(list));
    return JsonMap(std::move(map));
}

}  // namespace notes
