/*
 * Marks a popover's content by providing a scope on it, and answers whether a widget lies inside
 * such a scope; null content is not marked.
 */
#include "design/NotesToolPopover.h"

#include "corvelle_ui/context/KitScopes.h"

namespace notes {

bool NotesToolPopover::of(const QWidget* context) { return series::ToolPopoverScope::inside(context); }

void NotesToolPopover::mark(QWidget* content) {
    if (content)
        series::SeriesScope<series::ToolPopoverScope>::provide(content, series::ToolPopoverScope{content});
}

}  // namespace notes
