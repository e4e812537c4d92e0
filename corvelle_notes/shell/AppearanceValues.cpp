/*
 * Converts the preferences between AppearanceValues and JSON text. Decoding is forgiving: find
 * looks a key up, an as... helper accepts or refuses its value, and a refused value falls back for
 * that key alone, so one bad entry does not spoil the rest. normaliseAppearance applies the
 * colour, repeat and name rules to values already in memory, and encodeAppearance writes every key
 * that the decoder reads. A new preference therefore needs a line in both, and a key unknown here
 * is not carried over.
 */
#include "shell/AppearanceValues.h"

#include "model/FormatError.h"
#include "model/JsonWrite.h"
#include "shell/PaletteOrder.h"

#include <boost/json.hpp>
#include <algorithm>
#include <cmath>
#include <limits>

namespace notes {

namespace json = boost::json;

namespace {

// A missing key gives nullptr, which the helpers below accept, so the lookups can be nested
// without a check between them.
const json::value* find(const json::object& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &it->value();
}

// Accepts only numbers stored as integers: 3 passes, 3.0 does not. An unsigned value above the
// qint64 maximum is refused, because the cast would turn it negative.
std::optional<qint64> asInteger(const json::value* v) {
    if (!v)
        return std::nullopt;
    if (v->is_int64())
        return v->get_int64();
    if (v->is_uint64() && v->get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
        return static_cast<qint64>(v->get_uint64());
    return std::nullopt;
}

// Takes integers and reals alike, for settings where 1 and 1.0 mean the same.
std::optional<double> asNumber(const json::value* v) {
    if (!v)
        return std::nullopt;
    if (v->is_int64())
        return static_cast<double>(v->get_int64());
    if (v->is_uint64())
        return static_cast<double>(v->get_uint64());
    if (v->is_double())
        return v->get_double();
    return std::nullopt;
}

// Needed before std::clamp, which hands a NaN back unchanged.
std::optional<double> asFinite(const json::value* v) {
    const std::optional<double> number = asNumber(v);
    if (number && std::isfinite(*number))
        return number;
    return std::nullopt;
}

std::optional<QString> asText(const json::value* v) {
    if (!v || !v->is_string())
        return std::nullopt;
    const json::string& s = v->get_string();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Not opposites: a missing key or a value of another type is neither true nor false. Settings that
// start off are read with isTrue, and those that start on with !isFalse.
bool isTrue(const json::value* v) { return v && v->is_bool() && v->get_bool(); }
bool isFalse(const json::value* v) { return v && v->is_bool() && !v->get_bool(); }

// The comparison is exact, so "Left" is not accepted for "left".
std::optional<QString> oneOf(const json::value* v, std::initializer_list<const char*> allowed) {
    const std::optional<QString> text = asText(v);
    if (!text)
        return std::nullopt;
    for (const char* option : allowed)
        if (*text == QLatin1String(option))
            return text;
    return std::nullopt;
}

// A colour integer from 0 to 0xFFFFFFFF, made opaque.
std::optional<quint32> asColor(const json::value* v) {
    const std::optional<qint64> n = asInteger(v);
    // The range is checked before narrowing; otherwise 0x100000000 would lose its top bit and pass
    // as black.
    if (!n || *n < 0 || *n > 0xFFFFFFFFLL)
        return std::nullopt;
    return static_cast<quint32>(*n) | 0xFF000000u;
}

// The map elements of a list, each copied; other elements are dropped. A value that is
// not a list gives the empty list.
std::vector<json::object> mapsOf(const json::value* v) {
    std::vector<json::object> maps;
    if (!v || !v->is_array())
        return maps;
    for (const json::value& element : v->get_array())
        if (element.is_object())
            maps.emplace_back(element.get_object());
    return maps;
}

// A text, or absent for null, a missing key or a value of another kind.
std::optional<QString> optionalText(const json::value* v) { return asText(v); }

// Keeps the first of equal items, so the order of the list stays as it was.
template <typename T>
void removeRepeats(QList<T>& list) {
    QList<T> unique;
    for (const T& item : list)
        if (!unique.contains(item))
            unique << item;
    list = unique;
}

// An absent text is written as null, which asText reads back as absent.
json::value textOrNull(const std::optional<QString>& text) {
    if (!text)
        return nullptr;
    const QByteArray utf8 = text->toUtf8();
    return json::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

json::string jsonText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return json::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

json::array mapList(const std::vector<json::object>& maps) {
    json::array array;
    for (const json::object& map : maps)
        array.emplace_back(map);
    return array;
}

}  // namespace

QString themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::System:
        break;
    }
    // Also the answer for a value outside the enum, so there is always a name to store.
    return QStringLiteral("system");
}

const QList<quint32>& AppearanceValues::builtInPalette() {
    static const QList<quint32> palette{
        0xFF000000, 0xFFD73535, 0xFF2362DD, 0xFFFFFFFF, 0xFF9DD0EE, 0xFFEDAFCC, 0xFFBFDCA7, 0xFFC9B5EF,
        0xFFFFC83D, 0xFFFFAC67, 0xFFCC793B, 0xFF89502C, 0xFF52708B, 0xFF87CD52, 0xFFED7279, 0xFF8963A1,
        0xFFE99929, 0xFF47956C, 0xFFED7CA6, 0xFF243C37, 0xFFF5F1EF, 0xFF30343C, 0xFF7CA4A5, 0xFFD61376,
    };
    return palette;
}

const QList<quint32>& AppearanceValues::defaultPalette() {
    // Sorted once, on first use, so the default already has the order that the decoder gives to
    // older palettes.
    static const QList<quint32> palette = gradientPaletteOrder(builtInPalette());
    return palette;
}

// Makes the same test as the start of decodeAppearance, so a file counts as a document exactly
// when it can be decoded. Even {} passes. The overload with an error code reports bad syntax
// without throwing.
bool isAppearanceDocument(const QByteArray& text) {
    boost::system::error_code error;
    const json::value root =
        json::parse(json::string_view(text.constData(), static_cast<std::size_t>(text.size())), error);
    return !error && root.is_object();
}

bool decodeAppearance(const QByteArray& text, AppearanceValues& values) {
    boost::system::error_code error;
    const json::value root =
        json::parse(json::string_view(text.constData(), static_cast<std::size_t>(text.size())), error);
    if (error || !root.is_object())
        return false;
    const json::object& o = root.get_object();
    // All work is done on a copy, so a refused text leaves the caller's values untouched. The
    // incoming values matter for `main` and `sub`, which keep them when their key is missing or
    // bad; the other keys fall back to a default or to unset.
    AppearanceValues v = values;
    const AppearanceValues defaults;

    v.onboardingComplete = isTrue(find(o, "onboardingComplete"));
    v.lastAcknowledgedUpdate = asText(find(o, "lastAcknowledgedUpdate"));
    v.librarySortMode = oneOf(find(o, "librarySortMode"), {"updated", "title", "manual"});
    // Clamped as a 64-bit number before the cast to int: 9000000000 becomes 8 and is not cut down
    // to some other number first.
    if (const std::optional<qint64> columns = asInteger(find(o, "libraryGridColumns")))
        v.libraryGridColumns = static_cast<int>(std::clamp<qint64>(*columns, 1, 8));
    else
        v.libraryGridColumns.reset();
    if (const std::optional<double> width = asFinite(find(o, "libraryCardWidth")))
        v.libraryCardWidth = std::clamp(*width, 96.0, 4096.0);
    else
        v.libraryCardWidth.reset();
    // Only the integers 150, 300 and 450; 300.0 is a real and falls back like any other.
    const std::optional<qint64> dpi = asInteger(find(o, "pdfDpi"));
    v.pdfDpi = (dpi && (*dpi == 150 || *dpi == 300 || *dpi == 450)) ? static_cast<int>(*dpi) : defaults.pdfDpi;
    v.stylusOnly = isTrue(find(o, "stylusOnly"));
    // On unless the file says false, so a file without the key turns it on.
    v.scribbleErase = !isFalse(find(o, "scribbleErase"));
    v.zipNoteExports = !isFalse(find(o, "zipNoteExports"));
    const json::value* autoSave = find(o, "defaultAutoSave");
    // Three states: true, false, and unset for anything that is not a flag.
    v.defaultAutoSave = (autoSave && autoSave->is_bool()) ? std::optional<bool>(autoSave->get_bool()) : std::nullopt;
    v.handedness = oneOf(find(o, "handedness"), {"left", "right"});
    const std::optional<double> noise = asFinite(find(o, "recordingNoiseReduction"));
    v.recordingNoiseReduction = noise ? std::clamp(*noise, 0.0, 1.0) : defaults.recordingNoiseReduction;
    const std::optional<double> curve = asFinite(find(o, "pressureCurve"));
    v.pressureCurve = curve ? std::clamp(*curve, 0.35, 2.5) : defaults.pressureCurve;
    v.palmRejection = oneOf(find(o, "palmRejection"), {"standard", "strong", "stylus"}).value_or(defaults.palmRejection);
    v.snapObjects = isTrue(find(o, "snapObjects"));
    v.snapGrid = isTrue(find(o, "snapGrid"));
    v.mathConversion = isTrue(find(o, "mathConversion"));
    v.penSets = mapsOf(find(o, "penSets"));
    v.stamps = mapsOf(find(o, "stamps"));

    // Unlike paletteColors, these keep the full 64-bit integer: no range check, and no alpha is
    // added.
    v.importedPaletteColors.clear();
    if (const json::value* imported = find(o, "importedPaletteColors"); imported && imported->is_array()) {
        for (const json::value& element : imported->get_array())
            if (const std::optional<qint64> n = asInteger(&element); n && !v.importedPaletteColors.contains(*n))
                v.importedPaletteColors << *n;
    }

    // The default stands only when the key is missing or is not a list. A list that is empty, or
    // has no usable colour, gives an empty palette.
    v.paletteColors = defaults.paletteColors;
    if (const json::value* palette = find(o, "paletteColors"); palette && palette->is_array()) {
        QList<quint32> colors;
        // Repeats are judged after the colour is made opaque, so 0x00D73535 and 0xFFD73535 count
        // as one.
        for (const json::value& element : palette->get_array())
            if (const std::optional<quint32> c = asColor(&element); c && !colors.contains(*c))
                colors << *c;
        v.paletteColors = colors;
    }
    const std::optional<double> orderVersion = asNumber(find(o, "paletteOrderVersion"));
    // A palette stored under another order version, or none, is sorted here. encodeAppearance
    // writes the current version, so after the next save the stored order is left alone, including
    // one the user has changed.
    if (!orderVersion || *orderVersion != AppearanceValues::kPaletteOrderVersion)
        v.paletteColors = gradientPaletteOrder(v.paletteColors);

    v.selectedPen = optionalText(find(o, "selectedPen"));
    v.penDockToolOrder.clear();
    if (const json::value* order = find(o, "penDockToolOrder"); order && order->is_array()) {
        for (const json::value& element : order->get_array())
            if (const std::optional<QString> tool = asText(&element); tool && !v.penDockToolOrder.contains(*tool))
                v.penDockToolOrder << *tool;
    }
    v.eraserReturn = isTrue(find(o, "eraserReturn"));
    v.eraserReturnPen = optionalText(find(o, "eraserReturnPen"));
    v.pencilShortcutPen = optionalText(find(o, "pencilShortcutPen"));
    const std::optional<QString> shortcutEraser = asText(find(o, "pencilShortcutEraser"));
    v.pencilShortcutEraser = (shortcutEraser && *shortcutEraser == QLatin1String("partial")) ? QStringLiteral("partial")
                                                                                              : QStringLiteral("stroke");
    // Any number clamps, even one that is not finite; nothing else is a width.
    const std::optional<double> eraser = asNumber(find(o, "eraserWidth"));
    // Infinity clamps to 20, but NaN would come through std::clamp unchanged and so gets the
    // default.
    v.eraserWidth = (eraser && !std::isnan(*eraser)) ? std::clamp(*eraser, 1.0, 20.0) : defaults.eraserWidth;
    v.penDock = oneOf(find(o, "penDock"), {"top", "bottom", "left", "right"}).value_or(defaults.penDock);
    const std::optional<double> along = asFinite(find(o, "penDockAlong"));
    v.penDockAlong = along ? std::clamp(*along, 0.0, 1.0) : defaults.penDockAlong;
    v.penDockTopRow = isTrue(find(o, "penDockTopRow"));
    v.pens = mapsOf(find(o, "pens"));
    if (const std::optional<quint32> main = asColor(find(o, "main")))
        v.main = *main;
    if (const std::optional<quint32> sub = asColor(find(o, "sub")))
        v.sub = *sub;
    const std::optional<QString> mode = asText(find(o, "mode"));
    // A missing mode and an unknown name both follow the system.
    v.themeMode = !mode                                ? ThemeMode::System
                  : *mode == QLatin1String("light")    ? ThemeMode::Light
                  : *mode == QLatin1String("dark")     ? ThemeMode::Dark
                                                       : ThemeMode::System;
    values = std::move(v);
    return true;
}

// Numbers are not clamped here; the ranges are applied only when decoding.
void normaliseAppearance(AppearanceValues& v) {
    const AppearanceValues defaults;
    v.main |= 0xFF000000u;
    v.sub |= 0xFF000000u;
    // Must come before the repeats are removed, since two colours that differ only in alpha become
    // equal here.
    for (quint32& c : v.paletteColors)
        c |= 0xFF000000u;
    removeRepeats(v.paletteColors);
    removeRepeats(v.importedPaletteColors);
    removeRepeats(v.penDockToolOrder);
    // For optional settings, where a name that is not allowed becomes unset; orDefault below
    // serves those that must hold a value.
    auto keepIf = [](std::optional<QString>& text, std::initializer_list<const char*> allowed) {
        if (text && std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return *text == QLatin1String(a); }))
            text.reset();
    };
    auto orDefault = [](QString& text, const QString& fallback, std::initializer_list<const char*> allowed) {
        if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return text == QLatin1String(a); }))
            text = fallback;
    };
    keepIf(v.librarySortMode, {"updated", "title", "manual"});
    keepIf(v.handedness, {"left", "right"});
    orDefault(v.palmRejection, defaults.palmRejection, {"standard", "strong", "stylus"});
    orDefault(v.penDock, defaults.penDock, {"top", "bottom", "left", "right"});
    orDefault(v.pencilShortcutEraser, defaults.pencilShortcutEraser, {"stroke", "partial"});
}

std::optional<QByteArray> encodeAppearance(const AppearanceValues& v) {
    json::object o;
    // Widened to 64 bits so the number stays positive: 0xFF000000 is written as 4278190080.
    // asColor would refuse a negative one.
    o["main"] = static_cast<std::int64_t>(v.main);
    o["sub"] = static_cast<std::int64_t>(v.sub);
    o["mode"] = jsonText(themeModeName(v.themeMode));
    // Must be written as an integer, because the decoder does not accept a real for this key.
    o["pdfDpi"] = static_cast<std::int64_t>(v.pdfDpi);
    // Unset values are written as null, not left out; the decoder treats null like a missing key.
    o["libraryCardWidth"] = v.libraryCardWidth ? json::value(*v.libraryCardWidth) : json::value(nullptr);
    o["libraryGridColumns"] =
        v.libraryGridColumns ? json::value(static_cast<std::int64_t>(*v.libraryGridColumns)) : json::value(nullptr);
    o["librarySortMode"] = textOrNull(v.librarySortMode);
    o["stylusOnly"] = v.stylusOnly;
    o["scribbleErase"] = v.scribbleErase;
    o["defaultAutoSave"] = v.defaultAutoSave ? json::value(*v.defaultAutoSave) : json::value(nullptr);
    o["zipNoteExports"] = v.zipNoteExports;
    o["handedness"] = textOrNull(v.handedness);
    o["onboardingComplete"] = v.onboardingComplete;
    o["lastAcknowledgedUpdate"] = textOrNull(v.lastAcknowledgedUpdate);
    o["pressureCurve"] = v.pressureCurve;
    o["recordingNoiseReduction"] = v.recordingNoiseReduction;
    o["palmRejection"] = jsonText(v.palmRejection);
    o["snapObjects"] = v.snapObjects;
    o["snapGrid"] = v.snapGrid;
    o["mathConversion"] = v.mathConversion;
    o["penSets"] = mapList(v.penSets);
    o["stamps"] = mapList(v.stamps);
    json::array palette;
    for (quint32 c : v.paletteColors)
        palette.emplace_back(static_cast<std::int64_t>(c));
    o["paletteColors"] = std::move(palette);
    // Vouches for the order of the palette just written. Without it the next decode would sort the
    // colours again and lose the user's order.
    o["paletteOrderVersion"] = static_cast<std::int64_t>(AppearanceValues::kPaletteOrderVersion);
    json::array imported;
    for (qint64 c : v.importedPaletteColors)
        imported.emplace_back(static_cast<std::int64_t>(c));
    o["importedPaletteColors"] = std::move(imported);
    o["pens"] = mapList(v.pens);
    o["penDock"] = jsonText(v.penDock);
    o["penDockAlong"] = v.penDockAlong;
    o["penDockTopRow"] = v.penDockTopRow;
    o["selectedPen"] = textOrNull(v.selectedPen);
    json::array tools;
    for (const QString& tool : v.penDockToolOrder)
        tools.emplace_back(jsonText(tool));
    o["penDockToolOrder"] = std::move(tools);
    o["eraserReturn"] = v.eraserReturn;
    o["eraserReturnPen"] = textOrNull(v.eraserReturnPen);
    o["pencilShortcutPen"] = textOrNull(v.pencilShortcutPen);
    o["pencilShortcutEraser"] = jsonText(v.pencilShortcutEraser);
    o["eraserWidth"] = v.eraserWidth;

    // Either the whole document is returned or nothing, so a caller never gets part of a text to
    // save.
    try {
        return jsonfield::writeText(json::value(std::move(o)));
    } catch (const FormatError&) {
        // A number that is not finite.
        return std::nullopt;
    }
}

}  // namespace notes
