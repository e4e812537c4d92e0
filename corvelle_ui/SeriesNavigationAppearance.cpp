/*
 * Decides whether navigation controls stand on dark, an installed extension without a value
 * counting the same as none.
 */
#include "corvelle_ui/SeriesNavigationAppearance.h"

#include "corvelle_ui/Theme.h"

namespace series {

bool SeriesNavigationAppearance::darkOf(const QWidget* widget) {
    const Theme theme = Theme::of(widget);
    if (theme.navigationAppearance && theme.navigationAppearance->dark)
        return *theme.navigationAppearance->dark;
    return theme.isDark();
}

}  // namespace series
