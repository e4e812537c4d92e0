// The long-press preview of a notebook in the library: the note peek with the note menu's
// choices under it in place of its own open row.

#include "library/LibraryScreenState.h"

#include "design/NotePeek.h"
#include "model/Library.h"

namespace notes {

std::function<void()> LibraryScreenState::peekNote(QWidget* context, const NotebookPtr& notebook) {
    if (busy || !library || !notebook)
        return {};
    const QPointer<LibraryScreenState> self(this);
    NotePeekOptions options;
    // A notebook in the trash is only looked at.
    options.canOpen = !notebook->deleted;
    options.actionsBuilder = notePeekChoiceActions(
        [self, notebook](int) { return self ? self->noteChoices(notebook) : QList<series::SeriesChoiceOption>(); },
        [self, notebook](int, const QVariant& value) {
            if (self)
                self->noteAction(notebook, value.toString());
        },
        {notebook->deleted ? QStringLiteral("purge") : QStringLiteral("trash")},
        [self, notebook](const QVariant& value) {
            return self ? self->noteSubmenu(notebook, value.toString())
                        : std::optional<QList<series::SeriesChoiceOption>>();
        });
    return showNotePeek(context, library.get(), notebook,
                        [self, notebook](int page) {
                            if (self)
                                self->open(notebook, false, page);
                        },
                        std::move(options));
}

}  // namespace notes
