/*
 * Builds, stores and looks up the themes that views draw with. Installed themes sit in one hash
 * keyed by widget, and a lookup climbs from the widget through its parents until it meets a stored
 * theme, ending at the application theme. Theme::of copies what themeRef finds, while installing a
 * theme, removing one and destroying a widget all change the same hash.
 */
#include "corvelle_ui/Theme.h"

#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/ThemeLookup.h"

#include <QHash>
#include <QObject>
#include <QWidget>

#include <memory>

namespace series {

namespace {

// The themes installed on widgets, by widget: a lookup costs one hash probe per
// ancestor, with no property name to match, since views look their theme up while they
// paint. UI thread only, like the widgets.
QHash<const QWidget*, std::shared_ptr<const Theme>>& installed() {
    static QHash<const QWidget*, std::shared_ptr<const Theme>> themes;
    return themes;
}

TextStyle sized(double size, int weight, QRgb color) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    style.color = color;
    return style;
}

// Starts as the light scheme on first use; the returned reference lets setApplicationTheme replace
// it in place.
Theme& applicationTheme() {
    static Theme theme = Theme::fromScheme(SeriesColors::scheme(Brightness::Light));
    return theme;
}

}  // namespace

TextTheme TextTheme::apply(QRgb bodyColor, QRgb displayColor) const {
    TextTheme t = *this;
    for (TextStyle* style : {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge,
                             &t.headlineMedium, &t.headlineSmall})
        style->color = displayColor;
    for (TextStyle* style : {&t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
                             &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall})
        style->color = bodyColor;
    return t;
}

QRgb SwitchTheme::thumbColor(WidgetStates states) const {
    if (states.testFlag(WidgetState::Disabled))
        return 0xFFB8C3CF;
    return 0xFFFFFFFF;
}

QRgb SwitchTheme::trackColor(WidgetStates states) const {
    // Disabled is tested first, so a switch that is both disabled and selected gets the faint
    // track, not the full primary colour.
    if (states.testFlag(WidgetState::Disabled))
        return withOpacity(SeriesColors::kPrimary, 0.16);
    if (states.testFlag(WidgetState::Selected))
        return SeriesColors::kPrimary;
    return brightness == Brightness::Dark ? 0xFF3B4858 : 0xFFDBE3ED;
}

QRgb SwitchTheme::trackOutlineColor(WidgetStates) const { return 0x00000000; }

Theme Theme::fromScheme(const ColorScheme& scheme) {
    Theme theme;
    theme.brightness = scheme.brightness;
    theme.colorScheme = scheme;
    const QRgb text = scheme.onSurface;
    TextTheme& t = theme.textTheme;
    t.displayLarge = sized(57, 400, text);
    t.displayMedium = sized(45, 400, text);
    t.displaySmall = sized(36, 400, text);
    t.headlineLarge = sized(32, 400, text);
    t.headlineMedium = sized(28, 400, text);
    t.headlineSmall = sized(24, 400, text);
    t.titleLarge = sized(22, 400, text);
    t.titleMedium = sized(16, 500, text);
    t.titleSmall = sized(14, 500, text);
    t.bodyLarge = sized(16, 400, text);
    t.bodyMedium = sized(14, 400, text);
    t.bodySmall = sized(12, 400, text);
    t.labelLarge = sized(14, 500, text);
    t.labelMedium = sized(12, 500, text);
    t.labelSmall = sized(11, 500, text);
    theme.iconTheme.size = 24;
    theme.primaryIconTheme.size = 24;
    theme.scaffoldBackground = scheme.surface;
    theme.dividerColor = scheme.outlineVariant;
    return theme;
}

Theme Theme::of(const QWidget* widget) { return themeRef(widget); }

const Theme& themeRef(const QWidget* widget) {
    const auto& themes = installed();
    // Skips the climb while nothing has been installed; a removed theme's empty entry still counts
    // here.
    if (!themes.isEmpty()) {
        // A null entry is passed over like a missing one: if a window and a panel inside it both
        // had themes and the panel's is removed, the panel's children take the window's. A null
        // widget skips the loop.
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            const auto it = themes.constFind(w);
            if (it != themes.constEnd() && *it)
                return **it;
        }
    }
    return applicationTheme();
}

void Theme::install(QWidget* widget, std::optional<Theme> theme) {
    if (!widget)
        return;
    auto& themes = installed();
    // A removed theme leaves an empty entry, so that a widget connects to its end once.
    if (!themes.contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget] { installed().remove(widget); });
    // Replacing the pointer drops the hash's hold on the previous theme, so a reference from
    // themeRef must not be kept across this call.
    themes.insert(widget, theme ? std::make_shared<const Theme>(std::move(*theme)) : nullptr);
    widget->update();
}

// Overwrites the one static object, so references themeRef gave out for the fallback stay valid
// and read the new values.
void Theme::setApplicationTheme(const Theme& theme) { applicationTheme() = theme; }

Theme Theme::application() { return applicationTheme(); }

}  // namespace series
