#pragma once

#include <QRgb>

class QWidget;

namespace notes {

// The colours of the grouped settings look, by the theme in force.
class GroupedSettingsStyle {
public:
    static constexpr QRgb kCanvasLight = 0xFFF2F2F7;
    static constexpr QRgb kCanvasDark = 0xFF000000;
    static constexpr QRgb kGroupLight = 0xFFFFFFFF;
    static constexpr QRgb kGroupDark = 0xFF1C1C1E;

    // The page behind the groups: black in a dark theme, 0xFFF2F2F7 in a light one.
    static QRgb canvas(const QWidget* context);
    static QRgb canvasFor(bool dark) { return dark ? kCanvasDark : kCanvasLight; }
    // The groups' fill: 0xFF1C1C1E in a dark theme, white in a light one.
    static QRgb groupColor(const QWidget* context);
    static QRgb groupColorFor(bool dark) { return dark ? kGroupDark : kGroupLight; }
};

inline QRgb settingsCanvas(const QWidget* context) { return GroupedSettingsStyle::canvas(context); }
inline QRgb settingsGroupColor(const QWidget* context) { return GroupedSettingsStyle::groupColor(context); }

}  // namespace notes
