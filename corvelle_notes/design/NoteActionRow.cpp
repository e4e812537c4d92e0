/*
 * Turns the application's row options into the kit's and answers the kit's colour questions
 * through virtual overrides.
 */
#include "design/NoteActionRow.h"

#include "design/NotesColors.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"

namespace notes {

namespace {

// Takes the options by reference because the tap handler is moved out of them; the destructive
// flag isn't passed on and is still readable afterwards.
series::SeriesChoiceRow::Options rowOptions(NoteActionRowOptions& options) {
    series::SeriesChoiceRow::Options row;
    row.title = options.title;
    row.icon = options.icon;
    row.onTap = std::move(options.onTap);
    row.selected = options.selected;
    row.subtitle = options.subtitle;
    return row;
}

}  // namespace

NoteActionRow::NoteActionRow(Options options, QWidget* parent)
    : series::SeriesChoiceRow(rowOptions(options), parent), destructive_(options.destructive) {
    // The colours depend on `destructive_`, known only now.
    applyIconLook();
}

QRgb NoteActionRow::foreground() const {
    if (destructive_)
        return kDestructive;
    return series::SeriesTheme::of(this).colorScheme.onSurface;
}

QRgb NoteActionRow::tileColor() const {
    return series::withOpacity(destructive_ ? kDestructive : kTileNeutral, series::SeriesTheme::isDark(this) ? 0.16 : 0.07);
}

QRgb NoteActionRow::checkColor() const { return NotesColors::accent(this); }

}  // namespace notes
