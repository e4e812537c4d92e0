/*
 * Builds the application's palette on top of the kit's series colours. NotesColors::scheme picks
 * the colours for a brightness, theme whitens the foregrounds of a dark theme, and fields derives
 * a text-field look from whatever scheme it is given. They return new values and keep no state, so
 * a result takes effect only where the caller puts it. In the input decoration, theme rewrites
 * label, hint and icon colours and leaves fill and borders as they came.
 */
#include "design/NotesColors.h"

#include "corvelle_ui/SeriesColors.h"

namespace notes {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

// Without a weight the style keeps an empty optional; of the styles below only the floating label
// asks for one, 500.
series::TextStyle textStyle(QRgb color, double size, std::optional<int> weight = std::nullopt) {
    series::TextStyle style;
    style.color = color;
    style.size = size;
    style.weight = weight;
    return style;
}

}  // namespace

series::ColorScheme NotesColors::scheme(series::Brightness brightness) {
    series::ColorScheme scheme = series::SeriesColors::scheme(brightness);
    if (brightness == series::Brightness::Dark) {
        // Raised containers get lighter step by step, from black at the lowest to 0x24 per channel
        // at the highest; the plain surface shares the value of the low container.
        scheme.surface = 0xFF101010;
        scheme.surfaceContainerLowest = 0xFF000000;
        scheme.surfaceContainerLow = 0xFF101010;
        scheme.surfaceContainer = 0xFF151515;
        scheme.surfaceContainerHigh = 0xFF1C1C1C;
        scheme.surfaceContainerHighest = 0xFF242424;
    }
    return scheme;
}

series::Theme NotesColors::theme(const series::Theme& theme) {
    if (!theme.isDark())
        return theme;
    series::Theme t = theme;
    t.colorScheme.onSurface = kWhite;
    // Dimmed to 0.74 so that text in the variant colour stays apart from the pure white of
    // onSurface.
    t.colorScheme.onSurfaceVariant = series::withOpacity(kWhite, 0.74);
    t.textTheme = t.textTheme.apply(kWhite, kWhite);
    t.iconTheme.color = kWhite;
    t.primaryIconTheme.color = kWhite;
    t.sliderTheme.activeTrack = kWhite;
    t.sliderTheme.thumb = kWhite;
    t.sliderTheme.inactiveTrack = 0x3DFFFFFF;
    t.sliderTheme.overlay = 0x1FFFFFFF;
    t.iconButton.foreground = kWhite;
    t.textButton.foreground = kWhite;
    t.outlinedButton.foreground = kWhite;
    t.listTileTheme.selectedColor = kWhite;
    t.listTileTheme.iconColor = kWhite;
    t.listTileTheme.textColor = kWhite;
    t.inputDecoration.labelStyle.color = kWhite;
    t.inputDecoration.floatingLabelStyle.color = kWhite;
    t.inputDecoration.hintStyle.color = 0xB3FFFFFF;
    t.inputDecoration.prefixIconColor = kWhite;
    t.inputDecoration.suffixIconColor = kWhite;
    return t;
}

series::InputDecorationTheme NotesColors::fields(const series::ColorScheme& scheme) {
    const bool dark = scheme.isDark();
    series::InputDecorationTheme f;
    f.filled = true;
    f.fillColor = series::withOpacity(scheme.surfaceContainerLow, dark ? 0.58 : 0.48);
    const series::FieldBorder plain{22, series::withOpacity(scheme.onSurface, 0.48), 1};
    f.border = plain;
    f.enabledBorder = plain;
    f.focusedBorder =
        series::FieldBorder{22, dark ? series::withOpacity(scheme.onSurface, 0.86) : scheme.primary, 1.5};
    f.errorBorder = series::FieldBorder{22, scheme.error, 1};
    // Error and focused error share one colour, so the step from 1 to 1.5 is what tells them
    // apart.
    f.focusedErrorBorder = series::FieldBorder{22, scheme.error, 1.5};
    f.labelStyle = textStyle(scheme.onSurfaceVariant, 14);
    f.floatingLabelStyle = textStyle(scheme.onSurface, 14, 500);
    f.hintStyle = textStyle(series::withOpacity(scheme.onSurface, dark ? 0.68 : 0.62), 16);
    f.helperMaxLines = 3;
    f.errorMaxLines = 3;
    f.floatingLabelAuto = true;
    f.floatingLabelAtStart = true;
    f.isDense = false;
    f.isCollapsed = false;
    f.contentPadding = QMarginsF(16, 14, 16, 14);
    f.alignLabelWithHint = false;
    return f;
}

QRgb NotesColors::accent(const QWidget* context) {
    const series::Theme theme = series::Theme::of(context);
    return theme.isDark() ? kWhite : theme.colorScheme.primary;
}

series::GlassGradient notesGlassGradient(bool dark, bool neutral) {
    return series::seriesNotesGlassGradient(dark, neutral);
}

}  // namespace notes
