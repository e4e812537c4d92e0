#pragma once

// The theme scope: the theme in force for a subtree (colours, text styles, the card
// theme and the navigation appearance are members of Theme) and whether the glass
// under it is dark. ThemeSnapshot carries these, with palette and font, from the widget
// that opens a route to the route's host.

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/ScopeValue.h"

#include <QFont>
#include <QPalette>

#include <functional>
#include <optional>
#include <vector>

namespace series {

// A theme installed on a subtree.
struct ThemeScope {
    static constexpr bool kCapturedIntoRoutes = true;
    Theme theme;
    bool operator==(const ThemeScope&) const = default;
};

// Whether the glass behind a subtree is dark (glass foregrounds set it).
struct GlassBackdropScope {
    static constexpr bool kCapturedIntoRoutes = true;
    bool dark = false;
    bool operator==(const GlassBackdropScope&) const = default;
};

// The inherited values that a route takes over from the widget that opened it.
class ThemeSnapshot {
public:
    ThemeSnapshot() = default;

    // Puts the captured values on `host` (a route host): palette and font when they
    // differ from the host's own, the theme installed between the caller and the
    // boundary, and a copy of every captured scope value.
    void applyTo(QWidget* host) const;

    bool isEmpty() const;
    const QPalette& palette() const { return m_palette; }
    const QFont& font() const { return m_font; }
    const std::optional<Theme>& theme() const { return m_theme; }
    // The number of scope values captured.
    int scopeCount() const { return int(m_scopes.size()); }

private:
    friend class SeriesTheme;
    QPalette m_palette;
    QFont m_font;
    bool m_valid = false;
    std::optional<Theme> m_theme;  // the theme of `from` when it differs from the one at the boundary
    std::vector<std::function<void(QWidget*)>> m_scopes;  // copies of the captured values
};

class SeriesTheme {
public:
    // The theme in force (Theme::of: the nearest installed theme, else the
    // application's). install() also puts a ThemeScope there, whose changed() tells
    // dependents about a new theme.
    static Theme of(const QWidget* widget);
    static bool isDark(const QWidget* widget);
    // The glass darkness: the nearest GlassBackdropScope, else whether the theme is dark.
    static bool darkBackdropOf(const QWidget* widget);
    // The navigation appearance's dark flag when set, else the theme's darkness.
    static bool navigationDarkOf(const QWidget* widget);
    static CardTheme cardThemeOf(const QWidget* widget);

    // Installs a theme on a subtree (a ThemeScope, and the same theme for Theme::of).
    static void install(QWidget* widget, const Theme& theme);
    static void setDarkBackdrop(QWidget* widget, bool dark);

    // Captures, from `from` up to (not including) `until`, the palette and font of
    // `from` and the nearest value of every scope type that routes take over. Without
    // `until`, the walk stops below the nearest widget marked as a capture boundary
    // (markCaptureBoundary: navigators) or at the window.
    static ThemeSnapshot capture(const QWidget* from, const QWidget* until = nullptr);
    static void markCaptureBoundary(QWidget* widget, bool boundary = true);
    static bool isCaptureBoundary(const QWidget* widget);
};

}  // namespace series
