/*
 * Forwards to the series scope keyed by this type; marking and unmarking ignore a null widget, and
 * the provided value is empty because only its presence counts.
 */
#include "design/SelectionToolbarScope.h"

#include "corvelle_ui/context/ScopeValue.h"

namespace notes {

void SelectionToolbarScope::mark(QWidget* widget) {
    if (widget)
        series::SeriesScope<SelectionToolbarScope>::provide(widget, {});
}

void SelectionToolbarScope::unmark(QWidget* widget) {
    if (widget)
        series::SeriesScope<SelectionToolbarScope>::remove(widget);
}

bool SelectionToolbarScope::inside(const QWidget* widget) {
    return series::SeriesScope<SelectionToolbarScope>::inside(widget);
}

}  // namespace notes
