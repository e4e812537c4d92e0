/*
 * Marks the content of a form sheet through the kit's SeriesScope and answers questions about it
 * from a context beneath. One lookup, find(), serves both the yes-or-no test and the inset. The
 * colour functions that take a widget read its theme and pass the result to the bool overloads,
 * which hold the values.
 */
#include "design/NotesFormSheetScope.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"

namespace notes {

using series::FormSheetScope;
using series::ScopeValue;
using series::SeriesScope;

ScopeValue<FormSheetScope>* NotesFormSheetScope::provide(QWidget* carrier, std::optional<double> bottomInset) {
    return SeriesScope<FormSheetScope>::provide(carrier, FormSheetScope{bottomInset});
}

ScopeValue<FormSheetScope>* NotesFormSheetScope::find(const QWidget* context) {
    return SeriesScope<FormSheetScope>::find(context);
}

bool NotesFormSheetScope::of(const QWidget* context) { return find(context) != nullptr; }

double NotesFormSheetScope::bottomInsetOf(const QWidget* context) {
    // A carried inset of 0 is still a present value and is returned as 0; an empty optional falls
    // through to the media padding.
    if (const auto* scope = find(context); scope && scope->value().bottomInset)
        return *scope->value().bottomInset;
    return series::SeriesMedia::of(context).padding.bottom();
}

QColor notesFormSheetColor(bool dark) { return dark ? QColor(Qt::black) : QColor(Qt::white); }

QColor notesFormSheetColor(const QWidget* context) { return notesFormSheetColor(series::SeriesTheme::isDark(context)); }

QColor notesModalScrim(bool dark) {
    // Alphas 0.07 and 0.14 of 255, rounded.
    return dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 36);
}

QColor notesModalScrim(const QWidget* context) { return notesModalScrim(series::SeriesTheme::isDark(context)); }

}  // namespace notes
