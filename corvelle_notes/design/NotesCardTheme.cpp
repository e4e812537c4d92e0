/*
 * Derives a card theme from the theme around the widget and installs it on the widget for what
 * lies inside. refresh() settles the darkness, from the override or else the glass, then installs
 * the theme, passes the foreground to the widget and its child, and last reports a change of
 * darkness. Construction, setDark() and the glass watch run it.
 */
#include "design/NotesCardTheme.h"

#include "design/GlassForeground.h"
#include "design/NotesColors.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/SeriesTheme.h"

namespace notes {

namespace {

// A stadium: the corners are cut to half the height when drawn.
constexpr double kStadiumRadius = 999;

// A style equal to the default gets a minimum size of 44 by 48; one that was set keeps its own.
// Both get the round ends.
series::ButtonStyle stadium(const series::ButtonStyle& surrounding) {
    series::ButtonStyle style = surrounding;
    if (style == series::ButtonStyle{})
        style.minimumSize = QSizeF(44, 48);
    style.cornerRadius = kStadiumRadius;
    return style;
}

}  // namespace

NotesCardTheme::NotesCardTheme(QWidget* child, std::optional<bool> dark, QWidget* parent)
    : QWidget(parent), darkOverride_(dark), watch_(new GlassContextWatch(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSurfaceChild(this, child);
    connect(watch_, &GlassContextWatch::changed, this, &NotesCardTheme::refresh);
    refresh();
}

QWidget* NotesCardTheme::child() const { return surfaceChild(this); }

void NotesCardTheme::setChild(QWidget* child) {
    setSurfaceChild(this, child);
    if (child)
        GlassForeground::applyForeground(child, foreground());
}

void NotesCardTheme::setDark(std::optional<bool> dark) {
    if (darkOverride_ == dark)
        return;
    darkOverride_ = dark;
    refresh();
}

series::Theme NotesCardTheme::themeFor(const series::Theme& surrounding, bool dark) {
    const QRgb fg = foregroundFor(dark);
    const series::Brightness brightness = dark ? series::Brightness::Dark : series::Brightness::Light;
    series::Theme t = surrounding;
    t.brightness = brightness;
    t.colorScheme = NotesColors::scheme(brightness);
    // Changes the scheme for light alone, to opaque white; for dark it writes back the value the
    // scheme already has.
    t.colorScheme.surface = dark ? NotesColors::scheme(series::Brightness::Dark).surface : 0xFFFFFFFF;
    t.colorScheme.onSurface = fg;
    t.colorScheme.onSurfaceVariant = fg;
    t.switchTheme = series::SeriesColors::switches(brightness);
    t.textTheme = t.textTheme.apply(fg, fg);
    t.iconTheme.color = fg;
    t.primaryIconTheme.color = fg;
    t.iconButton.foreground = fg;
    t.textButton.foreground = fg;
    t.filledButton = stadium(surrounding.filledButton);
    t.outlinedButton = stadium(surrounding.outlinedButton);
    series::InputDecorationTheme& f = t.inputDecoration;
    f.filled = true;
    // Both fills are translucent: 0x38 is 56 of 255, about 22 percent, and 0x45 is 69, about 27
    // percent.
    f.fillColor = dark ? 0x382E3540 : 0x45FFFFFF;
    f.contentPadding = QMarginsF(16, 14, 16, 14);
    const series::FieldBorder plain{22, series::withOpacity(fg, 0.18), 1};
    f.border = plain;
    f.enabledBorder = plain;
    f.focusedBorder = series::FieldBorder{22, t.colorScheme.primary, 1.4};
    f.labelStyle.color = fg;
    f.floatingLabelStyle.color = fg;
    f.hintStyle.color = series::withOpacity(fg, 0.6);
    return NotesColors::theme(t);
}

void NotesCardTheme::refresh() {
    const bool dark = darkOverride_.value_or(GlassForeground::darkBackdropOf(parentWidget()));
    // dark_ starts as false, so without applied_ a first result of light would not count as a
    // change. That first signal is sent during construction, before a caller can connect; the
    // starting value is read from dark().
    const bool changed = !applied_ || dark != dark_;
    dark_ = dark;
    // Starts from the parent's theme because this widget carries the one installed by the last
    // run; using that would build the card theme on its own result.
    series::SeriesTheme::install(this, themeFor(series::Theme::of(parentWidget()), dark));
    GlassForeground::applyForeground(this, foreground());
    if (QWidget* c = child())
        GlassForeground::applyForeground(c, foreground());
    if (changed) {
        applied_ = true;
        Q_EMIT darkChanged(dark);
    }
}

}  // namespace notes
