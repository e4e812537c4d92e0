/*
 * Answers scope queries by searching from a widget up through its ancestors.
 */
#include "corvelle_ui/context/KitScopes.h"

#include "corvelle_ui/context/SeriesMedia.h"

namespace series {

bool FormSheetScope::inside(const QWidget* widget) { return SeriesScope<FormSheetScope>::inside(widget); }

double FormSheetScope::bottomInsetOf(const QWidget* widget) {
    // If the nearest scope has no inset, outer sheets are not consulted.
    if (auto scope = SeriesScope<FormSheetScope>::of(widget); scope && scope->bottomInset)
        return *scope->bottomInset;
    return SeriesMedia::of(widget).padding.bottom();
}

bool TapRegionScope::inGroup(const QWidget* widget, const QString& group) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // Tests each ancestor's own value, so a nested different group cannot hide an outer match.
        if (const ScopeValue<TapRegionScope>* scope = SeriesScope<TapRegionScope>::on(w); scope && scope->value().group == group)
            return true;
    }
    return false;
}

}  // namespace series
