/*
 * Picks the settings colours by asking the context's theme whether it is dark, then using the
 * fixed pairs.
 */
#include "design/GroupedSettingsStyle.h"

#include "corvelle_ui/Theme.h"

namespace notes {

QRgb GroupedSettingsStyle::canvas(const QWidget* context) { return canvasFor(series::Theme::of(context).isDark()); }

QRgb GroupedSettingsStyle::groupColor(const QWidget* context) {
    return groupColorFor(series::Theme::of(context).isDark());
}

}  // namespace notes
