/*
 * Turns the loosely typed JSON of a recording record into timed answers. Both readers walk an
 * array in stored order and pass over entries whose fields are missing or of the wrong type, so a
 * damaged entry costs its own content and not the rest. Neither sorts, so their results rely on
 * visits and segments being stored by rising time.
 */
#include "audio/AudioTimeline.h"

#include "model/JsonRead.h"

#include <boost/json.hpp>

#include <cmath>
#include <limits>

namespace notes {

namespace json = boost::json;

namespace {

const json::array* arrayMember(const JsonMap& record, const char* key) {
    const json::value* value = record.object().if_contains(key);
    return value && value->is_array() ? &value->get_array() : nullptr;
}

// Any JSON number as a whole number (toward zero); none for other values.
std::optional<qint64> wholeNumber(const json::value* value) {
    if (value == nullptr)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    if (value->is_uint64())
        return value->get_uint64() > quint64(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : qint64(value->get_uint64());
    if (value->is_double()) {
        const double d = value->get_double();
        if (!std::isfinite(d))
            return std::nullopt;
        // The limits lie just inside the 64-bit range of about 9.22e18, so the cast below can't
        // overflow; 1500.9 becomes 1500 and -1500.9 becomes -1500.
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(std::trunc(d));
    }
    return std::nullopt;
}

// An integer JSON value; none for other values (a fraction, a text).
std::optional<qint64> integerNumber(const json::value* value) {
    if (value == nullptr)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    // Stricter than wholeNumber(): a double such as 1500.0 is refused, and an unsigned value too
    // large for qint64 gives none instead of being capped.
    if (value->is_uint64() && value->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->get_uint64());
    return std::nullopt;
}

bool isAsciiAlnum(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool endsSentence(const QString& s) {
    if (s.isEmpty())
        return false;
    const QChar last = s.back();
    return last == u'。' || last == u'！' || last == u'？' || last == u'!' || last == u'?';
}

// Differences of stored times saturate instead of overflowing.
qint64 difference(qint64 a, qint64 b) {
    qint64 result = 0;
    // On overflow the sign of the true result decides the limit, so a huge gap still compares as
    // huge.
    if (__builtin_sub_overflow(a, b, &result))
        return a > b ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return result;
}

}  // namespace

std::optional<QString> audioPageAt(const JsonMap& record, qint64 ms) {
    const json::array* pages = arrayMember(record, "pages");
    if (pages == nullptr)
        return std::nullopt;
    std::optional<QString> last;
    for (const json::value& element : *pages) {
        if (!element.is_object())
            continue;
        const json::object& visit = element.get_object();
        const std::optional<qint64> at = wholeNumber(visit.if_contains("ms"));
        const json::value* pageId = visit.if_contains("pageId");
        if (!at || pageId == nullptr || !pageId->is_string())
            continue;
        // With visits at 0, 5000 and 9000, a moment of 7000 takes the first two and stops at the
        // third, giving the page of 5000.
        if (*at > ms)
            break;
        last = jsonfield::fromJsonString(pageId->get_string());
    }
    return last;
}

QList<AudioSpan> audioSegments(const JsonMap& record) {
    QList<AudioSpan> spans;
    const json::array* segments = arrayMember(record, "segments");
    if (segments == nullptr)
        return spans;
    for (const json::value& element : *segments) {
        if (!element.is_object())
            continue;
        const json::object& segment = element.get_object();
        const std::optional<qint64> ms = integerNumber(segment.if_contains("ms"));
        const std::optional<qint64> endMs = integerNumber(segment.if_contains("endMs"));
        const json::value* textValue = segment.if_contains("text");
        if (!ms || !endMs || textValue == nullptr || !textValue->is_string())
            continue;
        AudioSpan next{*ms, *endMs, jsonfield::fromJsonString(textValue->get_string())};
        if (spans.isEmpty()) {
            spans.append(std::move(next));
            continue;
        }
        AudioSpan& last = spans.last();
        // Take a span of 0 to 3000 ms without a sentence end. A segment of 3800 to 7000 joins it:
        // the pause is 800 and the whole 7000. One of 7500 to 8200 then opens a new span, as 8200
        // is over 8000. The text length is tested before joining, so a span can end up longer than
        // 70.
        const bool opens = difference(next.ms, last.endMs) >= 900 || difference(next.endMs, last.ms) > 8000 ||
                           last.text.size() >= 70 || endsSentence(last.text);
        if (opens) {
            spans.append(std::move(next));
            continue;
        }
        // Latin words get a space between segments, while Japanese text is joined directly.
        const bool space = !last.text.isEmpty() && !next.text.isEmpty() && isAsciiAlnum(last.text.back()) &&
                           isAsciiAlnum(next.text.front());
        if (space)
            last.text += u' ';
        last.text += next.text;
        last.endMs = next.endMs;
    }
    return spans;
}

QString audioDuration(qint64 seconds) {
    const qint64 minutes = seconds / 60;
    // The remainder carries the sign of seconds, so qAbs keeps it to plain digits: -75 gives
    // -1:15.
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes).arg(qAbs(rest), 2, 10, QLatin1Char('0'));
}

}  // namespace notes
