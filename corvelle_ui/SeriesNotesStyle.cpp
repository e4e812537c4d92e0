#include "corvelle_ui/SeriesNotesStyle.h"

#include "corvelle_ui/Theme.h"

namespace series {

bool SeriesNotesStyle::neutralOf(const QWidget* widget) {
    // The lookup is kept so that a surface depends on the theme like every other
    // themed look; its answer is the tinted look whatever is installed.
    (void)Theme::of(widget).notesStyle;
    return false;
}

}  // namespace series
