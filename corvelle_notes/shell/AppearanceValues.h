#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json/object.hpp>
#include <optional>
#include <vector>

namespace notes {

// Light, dark or follow the system.
enum class ThemeMode { System, Light, Dark };
QString themeModeName(ThemeMode mode);

// Every persisted preference with its default. The names are the keys of
// "notes_appearance.json", except that "mode" is `themeMode`.
struct AppearanceValues {
    quint32 main = 0xFF3E5D83;
    quint32 sub = 0xFFFFFFFF;
    ThemeMode themeMode = ThemeMode::System;
    int pdfDpi = 300;
    std::optional<double> libraryCardWidth;
    std::optional<int> libraryGridColumns;
    std::optional<QString> librarySortMode;  // "updated", "title" or "manual"
    bool stylusOnly = false;
    bool scribbleErase = true;
    std::optional<bool> defaultAutoSave;  // absent counts as on
    bool zipNoteExports = true;
    std::optional<QString> handedness;  // "left" or "right"; absent: not chosen yet
    bool onboardingComplete = false;
    std::optional<QString> lastAcknowledgedUpdate;
    double pressureCurve = 1.0;
    double recordingNoiseReduction = 0.4;
    QString palmRejection = QStringLiteral("standard");  // "standard", "strong" or "stylus"
    bool snapObjects = false;
    bool snapGrid = false;
    bool mathConversion = false;
    std::vector<boost::json::object> penSets;
    std::vector<boost::json::object> stamps;
    QList<quint32> paletteColors = defaultPalette();
    QList<qint64> importedPaletteColors;  // a set, in insertion order
    std::vector<boost::json::object> pens;      // each map a saved pen of the dock
    QString penDock = QStringLiteral("top");  // "top", "bottom", "left" or "right"
    double penDockAlong = 0.5;
    bool penDockTopRow = false;
    std::optional<QString> selectedPen;
    QStringList penDockToolOrder;
    bool eraserReturn = false;
    std::optional<QString> eraserReturnPen;
    std::optional<QString> pencilShortcutPen;
    QString pencilShortcutEraser = QStringLiteral("stroke");  // "stroke" or "partial"
    double eraserWidth = 12.0;

    // The version of the palette order that files are written with.
    static constexpr int kPaletteOrderVersion = 2;
    // The built-in palette in its stored order, and the default palette (ordered).
    static const QList<quint32>& builtInPalette();
    static const QList<quint32>& defaultPalette();

    bool operator==(const AppearanceValues&) const = default;
};

// Applies the text of a preferences file onto `values`, key by key. A value of the
// wrong kind gives that key its default and the rest still load. False, with `values`
// untouched, when the text is not a JSON object.
bool decodeAppearance(const QByteArray& text, AppearanceValues& values);

// Whether the text is a JSON object (anything else is not a preferences file).
bool isAppearanceDocument(const QByteArray& text);

// Restores what every reader relies on: opaque main and sub colours, opaque palette
// colours without repeats, no repeated imported colour or dock tool, and only the
// listed values in the enumerated texts.
void normaliseAppearance(AppearanceValues& values);

// The file text: one JSON object with every key in its fixed order. None when a number
// is not finite, so that every file written can be read back.
std::optional<QByteArray> encodeAppearance(const AppearanceValues& values);

}  // namespace notes
