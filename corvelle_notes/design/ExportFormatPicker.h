#pragma once

// The small panel that asks how to export the open notebook: as a Quillvane file, as a
// PDF or as a picture of the page. It opens anchored to the export button, holds the one
// open card slot (NotesCards) while it is shown, and answers the chosen format's id.

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace series {
struct SeriesChoiceOption;
}

namespace notes {

// The three formats, in their order: "cvleaf-share", "share" (PDF) and "png". Each row is
// keyed "note-export-format-" and its id.
QList<series::SeriesChoiceOption> noteExportFormatChoices();

// Shows the panel at the anchor's end with the spring entrance, 280 wide, in the light or
// dark look of the backdrop under the anchor. Completes with the chosen id, or with none
// when the panel closed without a choice (also when another card claimed the slot), or
// at once, showing nothing, when the anchor is missing, hidden or not laid out yet. The
// slot is released when the panel closes, if the panel still holds it.
QFuture<std::optional<QString>> chooseNoteExportFormat(QWidget* anchor);

}  // namespace notes
