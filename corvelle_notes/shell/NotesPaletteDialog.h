#pragma once

// The colour palette dialog ("カラーパレット") that strokes, objects, text, sticky notes,
// comments, page rules and notebook colours are recoloured with. It shows the palette
// over the saved colours of the preferences, writes every change of those at once (they
// stay even when the dialog is then cancelled) and answers the confirmed colour, or
// nothing when the user closed it in any other way.

#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

class AppearanceValues;
class NotesAppearance;

struct NotesPaletteDialogOptions {
    // Called after the saved colours changed, once their write has been started.
    std::function<void()> onPaletteChanged;
    // Called with every colour the user makes current, before confirming.
    std::function<void(quint32)> onPreview;
    // The preferences; none: the process's store.
    NotesAppearance* store = nullptr;
};

inline const QString kNotesPaletteCancel = QStringLiteral("色の変更をキャンセル");
inline constexpr double kNotesPaletteMaxWidth = 460;
inline constexpr double kNotesPaletteMaxHeight = 660;

// Adds the offered colours that were never imported before to the saved colours (unless
// already there) and remembers them as imported, so that a colour the user removed is not
// brought back. Answers whether anything changed.
bool importPaletteColors(AppearanceValues& values, const QList<quint32>& offered);

// The dialog itself, as the sheet shows it ("決定" pops its sheet with the colour).
QWidget* makeNotesPaletteDialog(NotesAppearance* store, quint32 color, std::function<void()> onPaletteChanged = {},
                                std::function<void(quint32)> onPreview = {});

QFuture<std::optional<quint32>> showNotesPalette(QWidget* context, quint32 color, const QList<quint32>& importColors,
                                                 NotesPaletteDialogOptions options = {});

}  // namespace notes
