#pragma once

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/SeriesNavigationAppearance.h"
#include "corvelle_ui/SeriesNotesStyle.h"

#include <QFlags>
#include <QMarginsF>
#include <QRgb>
#include <QSizeF>
#include <memory>
#include <optional>

class QWidget;

namespace series {

// States a control resolves its colours by.
enum class WidgetState {
    Hovered = 0x1,
    Focused = 0x2,
    Pressed = 0x4,
    Dragged = 0x8,
    Selected = 0x10,
    Disabled = 0x20,
    Error = 0x40,
};
Q_DECLARE_FLAGS(WidgetStates, WidgetState)
Q_DECLARE_OPERATORS_FOR_FLAGS(WidgetStates)

struct TextStyle {
    std::optional<double> size;
    std::optional<int> weight;
    std::optional<QRgb> color;
    std::optional<double> height;
    bool operator==(const TextStyle&) const = default;
};

// The text styles of a theme, by role.
struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;

    // The display colour goes to the display and headline styles, the body colour to
    // every other style.
    TextTheme apply(QRgb bodyColor, QRgb displayColor) const;
    bool operator==(const TextTheme&) const = default;
};

struct IconTheme {
    std::optional<double> size;
    std::optional<double> fill;
    std::optional<double> weight;
    std::optional<double> grade;
    std::optional<double> opticalSize;
    std::optional<double> opacity;
    std::optional<bool> applyTextScaling;
    std::optional<QRgb> color;
    bool operator==(const IconTheme&) const = default;
};

struct ButtonStyle {
    std::optional<QRgb> foreground;  // in every state
    std::optional<QSizeF> minimumSize;
    std::optional<QMarginsF> padding;
    std::optional<double> cornerRadius;
    std::optional<double> labelSize;
    std::optional<int> labelWeight;
    std::optional<QRgb> borderColor;
    bool operator==(const ButtonStyle&) const = default;
};

struct DialogTheme {
    std::optional<QRgb> background;
    std::optional<double> elevation;
    std::optional<QRgb> shadowColor;
    std::optional<QRgb> surfaceTint;  // transparent: no tint
    std::optional<double> cornerRadius;
    std::optional<QRgb> barrierColor;
    TextStyle titleStyle;
    TextStyle contentStyle;
    bool operator==(const DialogTheme&) const = default;
};

struct BottomSheetTheme {
    std::optional<QRgb> background;
    std::optional<QRgb> surfaceTint;
    std::optional<QRgb> barrierColor;
    std::optional<double> topCornerRadius;
    bool operator==(const BottomSheetTheme&) const = default;
};

struct AppBarTheme {
    std::optional<QRgb> background;
    std::optional<QRgb> surfaceTint;
    bool operator==(const AppBarTheme&) const = default;
};

struct CardTheme {
    std::optional<double> elevation;
    std::optional<QRgb> shadowColor;
    std::optional<QRgb> surfaceTint;
    std::optional<double> cornerRadius;
    bool operator==(const CardTheme&) const = default;
};

struct SliderTheme {
    std::optional<QRgb> activeTrack;
    std::optional<QRgb> inactiveTrack;
    std::optional<QRgb> thumb;
    std::optional<QRgb> overlay;
    bool operator==(const SliderTheme&) const = default;
};

struct ListTileTheme {
    std::optional<QRgb> selectedColor;
    std::optional<QRgb> iconColor;
    std::optional<QRgb> textColor;
    bool operator==(const ListTileTheme&) const = default;
};

struct FieldBorder {
    double radius = 4;
    QRgb color = 0;
    double width = 1;
    bool operator==(const FieldBorder&) const = default;
};

// The look of text fields.
struct InputDecorationTheme {
    bool filled = false;
    std::optional<QRgb> fillColor;
    std::optional<QMarginsF> contentPadding;
    bool floatingLabelAuto = true;    // the label floats when the field has focus or text
    bool floatingLabelAtStart = true; // the floating label aligns at the start
    std::optional<FieldBorder> border;
    std::optional<FieldBorder> enabledBorder;
    std::optional<FieldBorder> focusedBorder;
    std::optional<FieldBorder> errorBorder;
    std::optional<FieldBorder> focusedErrorBorder;
    TextStyle labelStyle;
    TextStyle floatingLabelStyle;
    TextStyle hintStyle;
    std::optional<int> helperMaxLines;
    std::optional<int> errorMaxLines;
    bool isDense = false;
    bool isCollapsed = false;
    bool alignLabelWithHint = false;
    std::optional<QRgb> prefixIconColor;
    std::optional<QRgb> suffixIconColor;
    bool operator==(const InputDecorationTheme&) const = default;
};

// Switch colours resolved by state.
struct SwitchTheme {
    Brightness brightness = Brightness::Light;
    QRgb thumbColor(WidgetStates states) const;
    QRgb trackColor(WidgetStates states) const;
    QRgb trackOutlineColor(WidgetStates states) const;
    bool operator==(const SwitchTheme&) const = default;
};

// Everything a control needs to know about how to look: the colour scheme, text and
// icon styles, per-control themes and the kit's theme extensions. Views find theirs
// with Theme::of.
struct Theme {
    Brightness brightness = Brightness::Light;
    ColorScheme colorScheme;
    TextTheme textTheme;
    IconTheme iconTheme;
    IconTheme primaryIconTheme;
    DialogTheme dialogTheme;
    BottomSheetTheme bottomSheetTheme;
    AppBarTheme appBarTheme;
    ButtonStyle filledButton;
    ButtonStyle outlinedButton;
    ButtonStyle textButton;
    ButtonStyle iconButton;
    InputDecorationTheme inputDecoration;
    CardTheme cardTheme;
    SliderTheme sliderTheme;
    ListTileTheme listTileTheme;
    std::optional<SwitchTheme> switchTheme;
    std::optional<QRgb> dividerColor;
    std::optional<QRgb> scaffoldBackground;
    bool useMaterial3 = true;

    bool isDark() const { return brightness == Brightness::Dark; }

    // A plain theme over a colour scheme.
    static Theme fromScheme(const ColorScheme& scheme);

    // Theme extensions, looked up by type.
    std::optional<SeriesNavigationAppearance> navigationAppearance;
    std::optional<SeriesNotesStyle> notesStyle;

    bool operator==(const Theme&) const = default;

    // The theme in force for a view: the nearest theme installed on it or one of its
    // parents, else the application's theme.
    static Theme of(const QWidget* widget);
    // Installs a theme on a view and everything inside it (nullopt removes it).
    static void install(QWidget* widget, std::optional<Theme> theme);
    static void setApplicationTheme(const Theme& theme);
    static Theme application();
};

}  // namespace series
