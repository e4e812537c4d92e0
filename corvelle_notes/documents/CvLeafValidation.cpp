// The content rules of a notebook carried in a cvleaf file. They only read: the first
// rule that does not hold ends the test with its format error.

#include "documents/CvLeafCodec.h"
#include "documents/DocumentErrors.h"
#include "documents/DocumentJson.h"
#include "model/LocalDateTime.h"

#include <QSet>

#include <cmath>
#include <limits>
#include <string_view>

namespace notes {

namespace {

namespace json = boost::json;
using documentjson::utf16Length;

constexpr double kMaxCoordinate = 10'000'000;
// Counted in UTF-16 units. For audio, which is base64 text, 62,914,560 characters stand for at
// most 47,185,920 decoded bytes.
constexpr qsizetype kMaxEmbeddedText = 62'914'560;
constexpr int64_t kMaxSafeInteger = 9'007'199'254'740'991;  // 2^53 - 1

// A member that is missing or null counts as absent.
const json::value* member(const json::object& map, std::string_view key) {
    const json::value* v = map.if_contains(key);
    return v && !v->is_null() ? v : nullptr;
}

// Tests how the number is stored, not its value: 5.0 held as a double is refused wherever an
// integer is required, while finiteNumber accepts it.
bool isInteger(const json::value& v) {
    return v.is_int64() || v.is_uint64();
}

// The integer as a 64-bit value, saturated at the top for larger unsigned values.
int64_t integerValue(const json::value& v) {
    // Callers must have tested isInteger first, because a value that is not signed is read as
    // unsigned without a further test.
    if (v.is_int64())
        return v.get_int64();
    return v.get_uint64() > uint64_t(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : int64_t(v.get_uint64());
}

std::optional<double> finiteNumber(const json::value& v) {
    double d = 0;
    if (v.is_int64())
        d = double(v.get_int64());
    else if (v.is_uint64())
        d = double(v.get_uint64());
    else if (v.is_double())
        d = v.get_double();
    else
        return std::nullopt;
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

bool equalsOne(const json::value* v) {
    const std::optional<double> d = v ? finiteNumber(*v) : std::nullopt;
    return d && *d == 1;
}

// A null pointer fails, which makes the member required. The length is in UTF-16 units, not bytes:
// "あ" counts 1 though it takes 3 bytes in UTF-8, and an emoji beyond the basic plane counts 2. A
// text of exactly maxUnits passes.
bool isText(const json::value* v, qsizetype maxUnits) {
    return v && v->is_string() && utf16Length(v->get_string()) <= maxUnits;
}

// Only a null pointer counts as absent; a JSON null must have been filtered out by member()
// before, or it fails as not being text.
bool optionalText(const json::value* v, qsizetype maxUnits) {
    return !v || isText(v, maxUnits);
}

// The last test covers integerValue's saturation: 2^63 is cut to 2^63 - 1 and would pass where max
// is that very value, which timeLimit can return, so the unsigned number itself is compared. max
// must not be negative, or its conversion to unsigned would wrap to a huge bound.
bool optionalInteger(const json::value* v, int64_t min, int64_t max) {
    return !v || (isInteger(*v) && integerValue(*v) >= min && integerValue(*v) <= max &&
                  !(v->is_uint64() && v->get_uint64() > uint64_t(max)));
}

// Both ends are inside the range, and a missing value fails.
bool numberIn(const json::value* v, double min, double max) {
    const std::optional<double> d = v ? finiteNumber(*v) : std::nullopt;
    return d && *d >= min && *d <= max;
}

bool coordinate(const json::value* v) {
    return numberIn(v, -kMaxCoordinate, kMaxCoordinate);
}

bool oneOf(const json::value* v, std::initializer_list<std::string_view> names) {
    if (!v || !v->is_string())
        return false;
    const std::string_view s = v->get_string();
    for (std::string_view name : names) {
        if (s == name)
            return true;
    }
    return false;
}

// Returns a reference into the given value, so that value must outlive its use. A wrong kind is
// reported through failType, apart from the format errors used for wrong contents.
const json::object& asMap(const json::value& v, const char* what) {
    if (!v.is_object())
        failType(what);
    return v.get_object();
}

const json::array& asList(const json::value* v, const char* what) {
    if (!v || !v->is_array())
        failType(what);
    return v->get_array();
}

// Optional base64 text of a picture ("image", "photo"): a value that is not text is a
// type mismatch, text that is not base64 the decoder's error.
void checkPicture(const json::value* v, const char* what) {
    if (!v)
        return;
    if (!v->is_string())
        failType(what);
    CvLeafCodec::checkImage(documentjson::decodeBase64(v->get_string()));
}

// A time limit of a recording: seconds × 1000 + 1000 ms, saturated instead of
// overflowing for absurd durations.
int64_t timeLimit(int64_t seconds) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Dividing the maximum keeps the test itself from overflowing. For 10 seconds the limit is
    // 11,000 ms, so a mark at 11,000 passes and one at 11,001 does not. The caller has already
    // refused negative seconds.
    if (seconds > (kMax - 1000) / 1000)
        return kMax;
    return seconds * 1000 + 1000;
}

// Tests the required members first, because the code after them reads seconds and audio without
// asking again. The caller passes one times counter for all recordings. Decoding the audio comes
// last, so a recording with a bad time list is refused without it.
void validateRecording(const json::value& value, std::size_t& times) {
    if (!value.is_object())
        failFormat("録音データが不正です。");
    const json::object& rec = value.get_object();
    const json::value* created = rec.if_contains("created");
    const json::value* seconds = rec.if_contains("seconds");
    const bool valid =
        created && created->is_string() &&
        LocalDateTime::parse(QString::fromUtf8(created->get_string().data(),
                                               qsizetype(created->get_string().size())))
            .has_value() &&
        seconds && isInteger(*seconds) && integerValue(*seconds) >= 0 &&
        isText(rec.if_contains("audio"), kMaxEmbeddedText) &&
        isText(rec.if_contains("text"), kMaxEmbeddedText);
    if (!valid)
        failFormat("録音データが不正です。");
    if (!optionalText(member(rec, "id"), 128))
        failFormat("録音IDが不正です。");

    const int64_t limit = timeLimit(integerValue(*seconds));
    for (const char* listName : {"pages", "bookmarks", "segments"}) {
        const json::value* list = member(rec, listName);
        if (!list)
            continue;
        if (!list->is_array() || list->get_array().size() > 7'864'320)
            failFormat("録音の時刻データが不正です。");
        times += list->get_array().size();
        if (times > CvLeafCodec::kMaxRecordingTimes)
            failFormat("録音の時刻データが不正です。");
        const bool segments = std::string_view(listName) == "segments";
        const bool bookmarks = std::string_view(listName) == "bookmarks";
        for (const json::value& entryValue : list->get_array()) {
            if (!entryValue.is_object())
                failFormat("録音の時刻が不正です。");
            const json::object& entry = entryValue.get_object();
            const json::value* ms = entry.if_contains("ms");
            // optionalInteger accepts a null pointer, so the separate test is what makes ms
            // required.
            if (!ms || !optionalInteger(ms, 0, limit))
                failFormat("録音の時刻が不正です。");
            if (!optionalText(member(entry, "pageId"), 128))
                failFormat("録音のページ参照が不正です。");
            if (segments) {
                const json::value* end = entry.if_contains("endMs");
                // The start is the lower bound of the end: a segment from 2000 to 2000 passes, one
                // from 2000 to 1999 fails.
                if (!isText(entry.if_contains("text"), 10'000) || !end ||
                    !optionalInteger(end, integerValue(*ms), limit))
                    failFormat("文字起こしの区間が不正です。");
            }
            if (bookmarks && !isText(entry.if_contains("label"), 80))
                failFormat("録音のしおりが不正です。");
        }
    }

    const QByteArray audio = documentjson::decodeBase64(rec.at("audio").get_string());
    // A WAV file with the plain PCM header has 44 bytes before its samples. The size test stands
    // first because slicing four bytes at offset 8 needs them to exist.
    if (audio.size() < 44 || !audio.startsWith("RIFF") || audio.sliced(8, 4) != "WAVE")
        failFormat("録音形式が不正です。");
}

void validateDraftingAids(const json::object& page) {
    const json::value* aids = member(page, "draftingAids");
    if (!aids)
        return;
    if (!aids->is_array() || aids->get_array().size() > 1000)
        failFormat("製図道具の数が不正です。");
    QSet<QByteArray> ids;
    for (const json::value& aidValue : aids->get_array()) {
        const json::object* aid = aidValue.if_object();
        const json::value* id = aid ? aid->if_contains("id") : nullptr;
        if (!aid || !id || !isInteger(*id) ||
            !oneOf(aid->if_contains("kind"),
                   {"ruler", "protractor", "compass", "triangle45", "triangle30"}))
            failFormat("製図道具の形式が不正です。");
        // The serialised form is the key, so a signed 7 and an unsigned 7 are the same id.
        const QByteArray idText = QByteArray::fromStdString(json::serialize(*id));
        if (ids.contains(idText))
            failFormat("製図道具の形式が不正です。");
        ids.insert(idText);
        // All five numbers are required, as coordinate refuses a null pointer. The length then has
        // to meet the narrower range of 12 to 4800 as well.
        for (const char* key : {"x", "y", "length", "angle", "sweep"}) {
            if (!coordinate(aid->if_contains(key)))
                failFormat("製図道具の座標が不正です。");
        }
        const json::value* reference = member(*aid, "reference");
        if (!numberIn(aid->if_contains("length"), 12, 4800) ||
            (reference && !finiteNumber(*reference)))
            failFormat("製図道具のサイズが不正です。");
    }
}

void validateLayers(const json::object& page) {
    const json::value* layers = member(page, "drawingLayers");
    if (!layers)
        return;
    const json::array& list = asList(layers, "drawingLayers must be a list");
    if (list.size() > 100)
        failFormat("レイヤー構造が不正です。");
    QSet<QByteArray> ids;
    for (const json::value& layerValue : list) {
        const json::object& layer = asMap(layerValue, "a drawing layer must be a map");
        const json::value* id = member(layer, "id");
        // Serialising keeps kinds apart: the text "1" and the number 1 are different ids. A
        // missing or null id becomes the key null, so one such layer passes here and a second
        // counts as a duplicate; on import, renameLayers then refuses an id that is not text.
        const QByteArray idText = id ? QByteArray::fromStdString(json::serialize(*id)) : "null";
        if (ids.contains(idText))
            failFormat("レイヤー構造が不正です。");
        ids.insert(idText);
    }
}

// points is the running total over the whole notebook, not this stroke's count, so the caller must
// pass the same variable for every stroke. With 999,990 counted so far, a stroke of 10 points
// passes and one of 11 fails before its points are looked at.
void validateStroke(const json::object& stroke, int64_t& points) {
    if (!optionalText(member(stroke, "audioId"), 128))
        failFormat("筆跡の録音参照が不正です。");
    if (!optionalInteger(member(stroke, "audioMs"), 0, kMaxSafeInteger))
        failFormat("筆跡の録音時刻が不正です。");
    const json::array& p = asList(stroke.if_contains("p"), "a stroke's points must be a list");
    points += int64_t(p.size());
    if (points > 1'000'000 || p.empty())
        failFormat("筆跡の点数が範囲外です。");
    for (const json::value& point : p) {
        const json::array* xy = point.if_array();
        if (!xy || xy->size() != 2 || !coordinate(&(*xy)[0]) || !coordinate(&(*xy)[1]))
            failFormat("座標が不正です。");
    }
    const std::optional<double> w =
        stroke.if_contains("w") ? finiteNumber(stroke.at("w")) : std::nullopt;
    // Zero is outside the allowed widths, so numberIn with its inclusive ends would not do.
    if (!w || *w <= 0 || *w > 1000)
        failFormat("線幅が不正です。");
    if (const json::value* pressures = member(stroke, "pressures")) {
        for (const json::value& pressure : asList(pressures, "pressures must be a list")) {
            if (!numberIn(&pressure, 0, 10))
                failFormat("筆圧が不正です。");
        }
    }
}

void validateChart(const json::object& object) {
    const json::value* chart = member(object, "chart");
    if (!chart)
        return;
    const json::object* map = chart->if_object();
    const json::value* rows = map ? map->if_contains("rows") : nullptr;
    // The tests run left to right, so rows is dereferenced only after its null test. One to 30
    // rows are allowed; the title may be empty but not missing.
    if (!map || !isText(map->if_contains("title"), 1000) ||
        !oneOf(map->if_contains("kind"),
               {"table", "bar", "horizontal", "line", "area", "pie", "donut"}) ||
        !rows || !rows->is_array() || rows->get_array().empty() || rows->get_array().size() > 30)
        failFormat("表・グラフの形式が不正です。");
    for (const json::value& row : rows->get_array()) {
        const json::array* pair = row.if_array();
        if (!pair || pair->size() != 2 || !isText(&(*pair)[0], 1000) ||
            !numberIn(&(*pair)[1], -1e12, 1e12))
            failFormat("表・グラフの値が不正です。");
    }
}

void validateObject(const json::object& object) {
    if (!optionalText(member(object, "audioId"), 128))
        failFormat("文字の録音参照が不正です。");
    if (!optionalInteger(member(object, "audioMs"), 0, kMaxSafeInteger))
        failFormat("文字の録音時刻が不正です。");
    if (const json::value* reference = member(object, "coachReference")) {
        const json::object* map = reference->if_object();
        // Exactly two members are allowed, so a reference with an extra key is refused even when
        // both ids are fine.
        if (!map || map->size() != 2 || !isText(map->if_contains("noteId"), 128) ||
            !isText(map->if_contains("pageId"), 128))
            failFormat("回答の参照ページが不正です。");
    }
    validateChart(object);
    if (!optionalText(member(object, "groupId"), 200) ||
        !optionalText(member(object, "mathSource"), 2000))
        failFormat("グループまたは数式の情報が不正です。");
    if (!optionalText(member(object, "fontFamily"), 100))
        failFormat("フォント情報が不正です。");
    // Each of these keys is optional. width, height and fontSize must be above zero; position,
    // angle and strokeWidth may be zero or negative. The limit applies to the absolute value, so
    // -10,000,000 still passes for x.
    for (const char* key : {"x", "y", "width", "height", "fontSize", "angle", "strokeWidth"}) {
        const json::value* v = member(object, key);
        if (!v)
            continue;
        const std::string_view k(key);
        const bool positive = k == "width" || k == "height" || k == "fontSize";
        const std::optional<double> d = finiteNumber(*v);
        if (!d || std::abs(*d) > kMaxCoordinate || (positive && *d <= 0))
            failFormat("オブジェクトのサイズまたは座標が不正です。");
    }
    if (const json::value* styles = member(object, "styles")) {
        if (!styles->is_object())
            failType("styles must be a map");
        if (styles->get_object().size() > 100'000)
            failFormat("書式が多すぎます。");
        for (const auto& entry : styles->get_object()) {
            const json::object& style = asMap(entry.value(), "a style must be a map");
            const json::value* size = member(style, "size");
            // numberIn includes 0, so the second test excludes it; the dereference holds because
            // numberIn has already found a finite number.
            if (size && !(numberIn(size, 0, 1000) && *finiteNumber(*size) > 0))
                failFormat("文字サイズが不正です。");
        }
    }
    // Text is required even on an object that carries a photo or a chart; an empty string passes.
    if (!isText(object.if_contains("text"), 100'000))
        failFormat("テキストサイズが範囲外です。");
    checkPicture(member(object, "photo"), "photo must be text");
}

}  // namespace

// Returning normally is the only sign of success. The PDF is tested before the pages, because
// their pdfPage rule depends on whether it is present. Counters that span several recordings or
// pages live here and are passed down by reference, so the helpers can enforce limits for the
// whole notebook.
void CvLeafCodec::validate(const boost::json::object& note) {
    // 1. Recordings.
    if (const json::value* recordings = member(note, "recordings")) {
        if (!recordings->is_array() || recordings->get_array().size() > 30)
            failFormat("録音の数が範囲外です。");
        std::size_t times = 0;
        for (const json::value& recording : recordings->get_array())
            validateRecording(recording, times);
    }

    // 2. The notebook.
    if (!equalsOne(note.if_contains("schema")) || !isText(note.if_contains("title"), 10'000))
        failFormat("ノート形式が不正です。");
    if (const json::value* tags = member(note, "tags")) {
        bool ok = tags->is_array() && tags->get_array().size() <= 32;
        for (std::size_t i = 0; ok && i < tags->get_array().size(); ++i)
            ok = isText(&tags->get_array()[i], 40);
        if (!ok)
            failFormat("タグが不正です。");
    }
    const json::value* pages = note.if_contains("pages");
    if (!pages || !pages->is_array() || pages->get_array().empty())
        failFormat("ページがありません。");
    const json::value* pdf = member(note, "pdf");
    if (pdf) {
        if (!pdf->is_string())
            failType("pdf must be text");
        const QByteArray bytes = documentjson::decodeBase64(pdf->get_string());
        // The limit applies to the decoded PDF, not to its base64 text: 20 × 1024 × 1024 =
        // 20,971,520 bytes, which is the "21 MB" of the message.
        if (bytes.size() > 20'971'520)
            failFormat("背景PDFは約21 MBまでです。");
        if (bytes.size() < 5 || !bytes.startsWith("%PDF-"))
            failFormat("背景PDFが不正です。");
    }

    // 3. Pages, with the point total and the object count over the whole notebook.
    int64_t points = 0;
    int64_t objects = 0;
    for (const json::value& pageValue : pages->get_array()) {
        const json::object& page = asMap(pageValue, "a page must be a map");
        if (!optionalText(member(page, "memo"), 20'000) ||
            !optionalText(member(page, "searchText"), 200'000) ||
            !optionalText(member(page, "searchFingerprint"), 128))
            failFormat("ページのメモ・検索データが不正です。");
        if (!numberIn(page.if_contains("width"), 300, 2400) ||
            !numberIn(page.if_contains("height"), 300, 2400))
            failFormat("ページサイズが不正です。");
        validateDraftingAids(page);
        validateLayers(page);
        checkPicture(member(page, "image"), "image must be text");
        // pdf is null when the notebook has no background PDF, so any page reference then fails.
        // Only the lower end is tested here; checkPdfPages tests the upper one during import.
        if (const json::value* pdfPage = member(page, "pdfPage")) {
            if (!pdf || !isInteger(*pdfPage) || integerValue(*pdfPage) < 1)
                failFormat("PDF参照が不正です。");
        }
        // ink must be present, though it may be an empty list; texts below may be missing.
        for (const json::value& stroke : asList(page.if_contains("ink"), "ink must be a list")) {
            validateStroke(asMap(stroke, "a stroke must be a map"), points);
            ++objects;
        }
        if (const json::value* texts = member(page, "texts")) {
            for (const json::value& object : asList(texts, "texts must be a list")) {
                validateObject(asMap(object, "a page object must be a map"));
                ++objects;
            }
        }
        // Strokes and page objects count together over the pages walked so far: 20,000 pass,
        // 20,001 fail. The test runs once after each page, not after each object.
        if (objects > 20'000)
            failFormat("オブジェクト数が多すぎます。");
    }
}

}  // namespace notes
