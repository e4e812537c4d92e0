// The long-press preview of a notebook in the library: the note peek with the note menu's
// choices under it in place of its own open row.

#include "library/LibraryScreenState.h"

#include "design/NotePeek.h"
#include "design/NotesGlassChoices.h"
#include "model/Library.h"

namespace notes {

std::function<void()> LibraryScreenState::peekNote(QWidget* context, const NotebookPtr& notebook) {
    if (busy || !library || !notebook)
        return {};
    const QPointer<LibraryScreenState> self(this);
    NotePeekOptions options;
    // A notebook in the trash is only looked at.
    options.canOpen = !notebook->deleted;
    options.actionsBuilder = [self, notebook](int, NotePeekDismissThen dismissThen) -> QWidget* {
        if (!self)
            return nullptr;
        NotesGlassChoicesOptions choices;
        choices.options = self->noteChoices(notebook);
        choices.subOptions = [self, notebook](const QVariant& value) {
            return self ? self->noteSubmenu(notebook, value.toString())
                        : std::optional<QList<series::SeriesChoiceOption>>();
        };
        choices.destructive = {notebook->deleted ? QStringLiteral("purge") : QStringLiteral("trash")};
        choices.onSelected = [self, notebook, dismissThen](const QVariant& value) {
            const QString choice = value.toString();
            dismissThen([self, notebook, choice] {
                if (self)
                    self->noteAction(notebook, choice);
            });
        };
        auto* list = new NotesGlassChoices(std::move(choices));
        list->setObjectName(QStringLiteral("note-peek-choices"));
        return list;
    };
    return showNotePeek(context, library.get(), notebook,
                        [self, notebook](int page) {
                            if (self)
                                self->open(notebook, false, page);
                        },
                        std::move(options));
}

}  // namespace notes
