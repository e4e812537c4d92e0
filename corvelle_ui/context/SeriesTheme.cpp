/*
 * Looks up and installs the theme values of a widget subtree, and carries them to a host that does
 * not inherit them. A capture walks up the parent chain to a boundary, collecting one copy
 * function per scope type besides the palette, font and theme. Applying the snapshot replays these
 * on the host, scopes first and theme last.
 */
#include "corvelle_ui/context/SeriesTheme.h"

#include "corvelle_ui/ThemeLookup.h"

#include <set>

namespace series {

namespace {
constexpr char kCaptureBoundary[] = "series.captureBoundary";
}

bool ThemeSnapshot::isEmpty() const { return !m_valid; }

void ThemeSnapshot::applyTo(QWidget* host) const {
    if (!m_valid || !host)
        return;
    // Only what differs is set, so the host goes on inheriting the rest. A palette or
    // font taken from a widget that inherited it resolves nothing by itself, so the
    // differing roles are set one by one.
    const QPalette current = host->palette();
    QPalette palette = current;
    bool paletteDiffers = false;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            if (current.brush(g, r) != m_palette.brush(g, r)) {
                palette.setBrush(g, r, m_palette.brush(g, r));
                paletteDiffers = true;
            }
        }
    }
    if (paletteDiffers)
        host->setPalette(palette);
    if (!(host->font() == m_font)) {
        // Qt merges a font with its parent's by the resolve mask. With the full mask each property
        // of the captured font holds on the host, including those the source had only inherited.
        QFont font = m_font;
        font.setResolveMask(QFont::AllPropertiesResolved);
        host->setFont(font);
    }
    // Farthest first, so that where two copies meet the nearer one stays.
    for (auto it = m_scopes.crbegin(); it != m_scopes.crend(); ++it)
        (*it)(host);
    if (m_theme)
        SeriesTheme::install(host, *m_theme);
}

Theme SeriesTheme::of(const QWidget* widget) { return Theme::of(widget); }

bool SeriesTheme::isDark(const QWidget* widget) { return themeRef(widget).isDark(); }

bool SeriesTheme::darkBackdropOf(const QWidget* widget) {
    // A scope decides even when it says false: a light backdrop under a dark theme gives false
    // here.
    if (auto scope = SeriesScope<GlassBackdropScope>::of(widget))
        return scope->dark;
    return themeRef(widget).colorScheme.isDark();
}

bool SeriesTheme::navigationDarkOf(const QWidget* widget) { return SeriesNavigationAppearance::darkOf(widget); }

CardTheme SeriesTheme::cardThemeOf(const QWidget* widget) { return themeRef(widget).cardTheme; }

void SeriesTheme::install(QWidget* widget, const Theme& theme) {
    if (!widget)
        return;
    // The property first, so that dependents told by the scope read the new theme.
    Theme::install(widget, theme);
    SeriesScope<ThemeScope>::provide(widget, ThemeScope{theme});
}

void SeriesTheme::setDarkBackdrop(QWidget* widget, bool dark) {
    if (widget)
        SeriesScope<GlassBackdropScope>::provide(widget, GlassBackdropScope{dark});
}

void SeriesTheme::markCaptureBoundary(QWidget* widget, bool boundary) {
    // Setting an invalid QVariant removes the dynamic property.
    if (widget)
        widget->setProperty(kCaptureBoundary, boundary ? QVariant(true) : QVariant());
}

bool SeriesTheme::isCaptureBoundary(const QWidget* widget) {
    return widget && widget->property(kCaptureBoundary).toBool();
}

ThemeSnapshot SeriesTheme::capture(const QWidget* from, const QWidget* until) {
    ThemeSnapshot snapshot;
    if (!from)
        return snapshot;
    snapshot.m_valid = true;
    snapshot.m_palette = from->palette();
    snapshot.m_font = from->font();

    const QWidget* boundary = nullptr;
    // The walk goes outwards from `from`, so the first value of a type is the nearest one and
    // farther values of that type are skipped.
    std::set<std::type_index> seen;
    for (const QWidget* w = from; w; w = w->parentWidget()) {
        // The boundary's own values stay out. A mark on `from` itself does not stop the walk, and
        // with `until` given the marks are not looked at.
        if (w == until || (!until && w != from && isCaptureBoundary(w))) {
            boundary = w;
            break;
        }
        for (ScopeValueBase* value : ScopeValueBase::allOn(w)) {
            if (value->capturedIntoRoutes() && seen.insert(value->type()).second)
                snapshot.m_scopes.push_back(value->copy());
        }
        // Checked after collecting, so the window's own scope values are still taken.
        if (!until && w->isWindow())
            break;
    }
    const Theme theme = Theme::of(from);
    // A theme equal to the boundary's, or to the application's when no boundary was met, is left
    // out, so applying the snapshot installs no theme on the host.
    if (!(theme == (boundary ? Theme::of(boundary) : Theme::application())))
        snapshot.m_theme = theme;
    return snapshot;
}

}  // namespace series
