/*
 * Shows the colour palette in a form sheet and hands the chosen colour back as the value the sheet
 * is popped with. showNotesPalette first merges the offered colours into the preferences, then
 * opens a sheet whose builder calls makeNotesPaletteDialog, so the palette starts from the merged
 * list. Edits of the saved colours go straight to the store, while the current colour waits in a
 * shared result until the confirm button reads it.
 */
#include "shell/NotesPaletteDialog.h"

#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "design/NotesPalette.h"
#include "design/NotesSheetConfirm.h"
#include "design/NotesSheetDialog.h"
#include "shell/NotesAppearance.h"

#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/context/ScopeValue.h"

#include <QPointer>

#include <memory>

namespace notes {

// With imported {A}, nothing saved and {A, B} offered, A is skipped although it is not saved, B
// goes into both lists and the answer is true. A colour that is saved but not yet imported is only
// remembered, which still counts as a change. A colour offered twice is taken once, because the
// first pass has recorded it.
bool importPaletteColors(AppearanceValues& values, const QList<quint32>& offered) {
    bool changed = false;
    for (const quint32 color : offered) {
        if (values.importedPaletteColors.contains(qint64(color)))
            continue;
        values.importedPaletteColors.append(qint64(color));
        if (!values.paletteColors.contains(color))
            values.paletteColors.append(color);
        changed = true;
    }
    return changed;
}

QWidget* makeNotesPaletteDialog(NotesAppearance* store, quint32 color, std::function<void()> onPaletteChanged,
                                std::function<void(quint32)> onPreview) {
    // Edits arrive after this function has returned, so their callback holds the store weakly and
    // drops the edit once the store is gone.
    QPointer<NotesAppearance> storeRef(store);
    // The result follows the last colour made current; confirming without a change
    // answers the starting colour.
    auto result = std::make_shared<std::optional<quint32>>();
    NotesPaletteOptions palette;
    palette.color = color;
    palette.colors = storeRef ? storeRef->paletteColors : QList<quint32>{};
    palette.onColorsChanged = [storeRef, onPaletteChanged](const QList<quint32>& colors) {
        if (!storeRef)
            return;
        storeRef->paletteColors = colors;
        storeRef->update(false);
        if (onPaletteChanged)
            onPaletteChanged();
    };
    palette.onChanged = [result, onPreview](quint32 value) {
        *result = value;
        if (onPreview)
            onPreview(value);
    };
    // Nothing to do here: the trailing button below pops the sheet with the result.
    palette.onConfirm = [] {};
    auto* content = new NotesPalette(palette);
    // Taps in the palette do not count as taps outside a text being edited on the page.
    series::SeriesScope<series::TapRegionScope>::provide(content, {QStringLiteral("note-text-edit")});
    GlassDialogOptions dialog;
    dialog.title = NotesPalette::kTitle;
    dialog.content = content;
    dialog.leading = NotesSheetDialog::makeCloseButton(kNotesPaletteCancel);
    dialog.trailing = new NotesSheetConfirm(
        [content, result, color] { notesPopSheet(content, QVariant::fromValue(quint32(result->value_or(color)))); },
        NotesPalette::kConfirm, NotesPalette::kConfirmKey);
    dialog.maxWidth = kNotesPaletteMaxWidth;
    dialog.maxHeight = kNotesPaletteMaxHeight;
    return new GlassDialog(dialog);
}

QFuture<std::optional<quint32>> showNotesPalette(QWidget* context, quint32 color, const QList<quint32>& importColors,
                                                 NotesPaletteDialogOptions options) {
    NotesAppearance* store = options.store ? options.store : &NotesAppearance::instance();
    if (importPaletteColors(*store, importColors))
        store->update(false);
    QPointer<NotesAppearance> storeRef(store);
    auto onPaletteChanged = std::move(options.onPaletteChanged);
    auto onPreview = std::move(options.onPreview);
    return showNotesFormSheetFor<quint32>(context, [=]() -> QWidget* {
        // The sheet builds its content through this callback; if the given store is gone by then,
        // the process's store takes its place.
        return makeNotesPaletteDialog(storeRef ? storeRef.data() : &NotesAppearance::instance(), color,
                                      onPaletteChanged, onPreview);
    });
}

}  // namespace notes
