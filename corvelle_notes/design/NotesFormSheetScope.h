#pragma once

// What the content of a form sheet finds around itself: whether it lies in a sheet, the
// bottom inset the sheet took away, and the colours of sheets (background and scrim).

#include "corvelle_ui/context/KitScopes.h"

#include <QColor>

#include <optional>

class QWidget;

namespace notes {

// The marker around the content of every form sheet. The phone sheet carries the bottom
// safe-area padding of its own context; the wide dialog carries none. Dependents connect
// to the carried value's changed() signal (find()) to hear of a new inset.
class NotesFormSheetScope {
public:
    // Makes `carrier` the scope of the sheet content beneath it.
    static series::ScopeValue<series::FormSheetScope>* provide(QWidget* carrier, std::optional<double> bottomInset);
    // The nearest scope, or null outside any form sheet.
    static series::ScopeValue<series::FormSheetScope>* find(const QWidget* context);
    // Whether the context lies inside a form sheet.
    static bool of(const QWidget* context);
    // The nearest scope's bottom inset; the bottom padding of the context's media when there
    // is no scope or the scope carries none.
    static double bottomInsetOf(const QWidget* context);
};

// The background of form-sheet content and headers: black in a dark theme, else white.
QColor notesFormSheetColor(const QWidget* context);
QColor notesFormSheetColor(bool dark);

// The barrier colour of form sheets: white at alpha 0.07 in a dark theme, else black at
// alpha 0.14.
QColor notesModalScrim(const QWidget* context);
QColor notesModalScrim(bool dark);

}  // namespace notes
