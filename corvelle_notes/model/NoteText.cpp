/*
 * Turns a page object into its stored JSON object and back, and works out where its visible part
 * lies on the page. Reading goes one way: fromJson gathers the stored values into a
 * NoteTextOptions, and the constructor moves them into the fields. Writing goes straight from the
 * fields, with each part built on the caller's storage so that a whole tree can live in one arena.
 * Style keys pass through styleIndex when read and std::to_chars when written, so a character
 * position survives the round trip as decimal text.
 */
#include "model/NoteText.h"

#include "model/Ids.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace notes {

namespace json = boost::json;
using namespace jsonfield;

// The options come in by value and are emptied member by member, so each one may be moved from
// only once. An id is generated only when options.id holds nothing; an id that is present is kept
// as it is. No range is checked here: limits such as the one on strokeWidth are applied in
// fromJson.
NoteText::NoteText(QString text, quint32 color, double x, double y, NoteTextOptions options)
    : NoteLayer(Kind::Text, std::move(options.layerId), options.z, std::move(options.stickyId)),
      text(std::move(text)),
      color(color),
      x(x),
      y(y),
      width(options.width),
      height(options.height),
      angle(options.angle),
      textQuarterTurns(options.textQuarterTurns),
      fontSize(options.fontSize),
      fontFamily(std::move(options.fontFamily)),
      bold(options.bold),
      styles(std::move(options.styles)),
      sticky(options.sticky),
      paperColor(options.paperColor),
      shape(std::move(options.shape)),
      filled(options.filled),
      strokeWidth(options.strokeWidth),
      chart(std::move(options.chart)),
      photo(std::move(options.photo)),
      mathSource(std::move(options.mathSource)),
      locked(options.locked),
      groupId(std::move(options.groupId)),
      clips(std::move(options.clips)),
      coachReference(std::move(options.coachReference)),
      audioId(std::move(options.audioId)),
      audioMs(options.audioMs),
      documentBody(options.documentBody),
      id_(options.id ? std::move(*options.id) : newId()) {}

std::optional<QString> NoteText::coachReferenceValue(QStringView key) const {
    if (!coachReference)
        return std::nullopt;
    // A linear scan in stored order, so the first pair with the key wins. The caller gets nullopt
    // both for a missing reference and for a missing key.
    for (const auto& [name, value] : *coachReference) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

QRectF NoteText::visibleLocalBounds() const {
    const QRectF box(0, 0, width, height);
    if (clips.isEmpty())
        return box;
    return clippedBounds(box, clips, QSizeF(width, height));
}

// Takes the offset from the box centre to the visible centre, rotates it, and adds the box centre
// in page coordinates. Example: a 100 x 50 box at (10, 20), turned by pi/2, of which the left half
// is visible. The local centre (25, 25) gives the offset (-25, 0), which rotates to (0, -25);
// added to (60, 45) it gives (60, 20).
QPointF NoteText::visibleCenter() const {
    const QPointF c = visibleLocalBounds().center() - QPointF(width / 2, height / 2);
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    const QPointF rotated(c.x() * cosA - c.y() * sinA, c.x() * sinA + c.y() * cosA);
    return rotated + QPointF(x + width / 2, y + height / 2);
}

json::object NoteText::toJson(bool includeImages) const {
    return toJson(includeImages, json::storage_ptr());
}

namespace {

// Writes an unset text as null, so the key stays in the object. The storage is passed to both the
// string and the value: with equal storage the string is moved in, otherwise it would be copied.
json::value optionalTextValue(const std::optional<QString>& text, const json::storage_ptr& storage) {
    if (!text)
        return json::value(nullptr, storage);
    return json::value(toJsonString(*text, storage), storage);
}

}  // namespace

// The order of the emplace calls is the order of the keys in the output. Unset fields follow two
// conventions: shape, chart, fontFamily and photo are written as null, while groupId, stickyId,
// clips, mathSource, coachReference, audioId, audioMs and documentBody are left out. The selection
// is not stored.
json::object NoteText::toJson(bool includeImages, const json::storage_ptr& storage) const {
    json::object object(storage);
    // At most 31 keys are written below, so the table does not grow while it is filled.
    object.reserve(32);
    object.emplace("id", toJsonString(id_, storage));
    object.emplace("z", std::int64_t(z()));
    object.emplace("layerId", toJsonString(layerId(), storage));
    object.emplace("shape", optionalTextValue(shape, storage));
    if (chart)
        object.emplace("chart", json::object(chart->object(), storage));
    else
        object.emplace("chart", nullptr);
    object.emplace("locked", locked);
    if (groupId)
        object.emplace("groupId", toJsonString(*groupId, storage));
    if (stickyId())
        object.emplace("stickyId", toJsonString(*stickyId(), storage));
    if (!clips.isEmpty()) {
        json::array array(storage);
        array.reserve(std::size_t(clips.size()));
        for (const GeometryClip& clip : clips)
            array.emplace_back(clip.toJson(storage));
        object.emplace("clips", std::move(array));
    }
    if (mathSource)
        object.emplace("mathSource", toJsonString(*mathSource, storage));
    if (coachReference) {
        json::object reference(storage);
        // insert_or_assign lets a repeated key in the pair list overwrite the earlier value
        // instead of being ignored.
        for (const auto& [key, value] : *coachReference)
            reference.insert_or_assign(toJsonString(key, storage), toJsonString(value, storage));
        object.emplace("coachReference", std::move(reference));
    }
    if (audioId)
        object.emplace("audioId", toJsonString(*audioId, storage));
    if (audioMs)
        object.emplace("audioMs", std::int64_t(*audioMs));
    object.emplace("filled", filled);
    object.emplace("strokeWidth", strokeWidth);
    object.emplace("text", toJsonString(text, storage));
    object.emplace("x", x);
    object.emplace("y", y);
    // The cast to a signed 64-bit integer keeps an ARGB value positive: 0xFFFFE887 is written as
    // 4294961287.
    object.emplace("color", std::int64_t(color));
    object.emplace("width", width);
    object.emplace("height", height);
    object.emplace("angle", angle);
    object.emplace("textQuarterTurns", std::int64_t(textQuarterTurns));
    object.emplace("fontSize", fontSize);
    object.emplace("fontFamily", optionalTextValue(fontFamily, storage));
    object.emplace("bold", bold);
    if (documentBody)
        object.emplace("documentBody", true);
    object.emplace("sticky", sticky);
    object.emplace("paperColor", std::int64_t(paperColor));
    // An absent photo and one held back by includeImages look the same in the output, so an object
    // read back from the short form has lost its photo.
    if (photo && includeImages)
        object.emplace("photo", base64String(*photo, storage));
    else
        object.emplace("photo", nullptr);
    json::object styleObject(storage);
    styleObject.reserve(std::size_t(styles.size()));
    for (const StyleMap::Entry& entry : styles) {
        // A 64-bit integer needs at most 20 characters with its sign, so to_chars cannot run out
        // of room. It writes no terminator, which is why the key is built from an explicit length.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, entry.index).ptr;
        styleObject.insert_or_assign(json::string_view(digits, std::size_t(end - digits)),
                                     json::object(entry.style.object(), storage));
    }
    object.emplace("styles", std::move(styleObject));
    return object;
}

namespace {

// A style key: the decimal text of a character position, with an optional sign.
qint64 styleIndex(json::string_view key) {
    const char* begin = key.data();
    const char* end = key.data() + key.size();
    // from_chars accepts a leading minus but no plus, so the plus is skipped by hand. The second
    // test is needed because "+-5" would otherwise read as -5.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-')
            failType("styles", "decimal character positions");
    }
    qint64 index = 0;
    const auto result = std::from_chars(begin, end, index);
    // Rejects an empty key or a lone "+", a number beyond 64 bits, and trailing characters as in
    // "12a". "+7" and "007" both read as 7.
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        failType("styles", "decimal character positions");
    return index;
}

}  // namespace

std::shared_ptr<NoteText> NoteText::fromJson(const json::object& object) {
    NoteTextOptions options;
    options.id = optionalText(object, "id");
    options.z = integerOr(object, "z", 0);
    if (std::optional<QString> layer = optionalText(object, "layerId"))
        options.layerId = std::move(*layer);
    options.shape = optionalText(object, "shape");
    if (const json::object* chart = optionalObject(object, "chart")) {
        requireFinite(*chart, "chart");
        options.chart = JsonMap(*chart);
    }
    options.locked = isTrue(object, "locked");
    options.groupId = optionalText(object, "groupId");
    options.stickyId = optionalText(object, "stickyId");
    if (const json::array* clips = optionalArray(object, "clips")) {
        // Elements that are not objects are skipped. If none is left, the list is empty and the
        // box counts as unclipped.
        for (const json::value& element : *clips) {
            if (const json::object* clip = element.if_object())
                options.clips.append(GeometryClip::fromJson(*clip));
        }
    }
    options.mathSource = optionalText(object, "mathSource");
    if (const json::object* reference = optionalObject(object, "coachReference")) {
        // Entries whose value is not a text are left out; the object itself still reads.
        TextPairs pairs;
        for (const json::key_value_pair& member : *reference) {
            if (const json::string* value = member.value().if_string())
                pairs.append({QString::fromUtf8(member.key().data(), qsizetype(member.key().size())),
                              fromJsonString(*value)});
        }
        options.coachReference = std::move(pairs);
    }
    options.audioId = optionalText(object, "audioId");
    options.audioMs = optionalInteger(object, "audioMs");
    options.filled = isTrue(object, "filled");
    // Missing gives 3, and a stored number is brought into 1 to 20: 0.2 becomes 1 and 50 becomes
    // 20.
    options.strokeWidth = std::clamp(numberOr(object, "strokeWidth", 3), 1.0, 20.0);
    QString text = requireText(object, "text");
    const double x = requireNumber(object, "x");
    const double y = requireNumber(object, "y");
    const quint32 color = requireColor(object, "color");
    // The fallback size depends on the position, so x and y must be read first. At x = 500 the
    // width is 300, at x = 790 it is raised from 10 to 80, and at x = 10 it is cut from 790 to
    // 760. The clamp shapes only the fallback, not a stored width; the height works alike.
    options.width = numberOr(object, "width", std::clamp(800 - x, 80.0, 760.0));
    options.height = numberOr(object, "height", std::clamp(1132 - y, 50.0, 1100.0));
    options.angle = numberOr(object, "angle", 0);
    options.textQuarterTurns = integerOr(object, "textQuarterTurns", 0);
    options.fontSize = numberOr(object, "fontSize", 26);
    options.fontFamily = optionalText(object, "fontFamily");
    options.bold = isTrue(object, "bold");
    options.documentBody = isTrue(object, "documentBody");
    options.sticky = isTrue(object, "sticky");
    options.paperColor = colorOr(object, "paperColor", 0xFFFFE887);
    options.photo = optionalBase64(object, "photo");
    if (const json::object* styles = optionalObject(object, "styles")) {
        // Stricter than the clips: one bad key or one value that is not an object fails the whole
        // note.
        for (const json::key_value_pair& member : *styles) {
            const qint64 index = styleIndex(member.key());
            const json::object& style = toObject(member.value(), "styles");
            requireFinite(style, "styles");
            options.styles.insert(index, JsonMap(style));
        }
    }
    return std::make_shared<NoteText>(std::move(text), color, x, y, std::move(options));
}

}  // namespace notes
