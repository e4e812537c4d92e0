/*
 * Forwards the spring to the shared series functions, as a number or an easing curve.
 */
#include "corvelle_notes/design/NotesSpring.h"

#include "corvelle_ui/motion/SeriesCurves.h"

namespace notes {

double NotesSpring::transform(double t) { return series::notesSpringFn(t); }

QEasingCurve NotesSpring::curve() { return series::SeriesCurves::notesSpring(); }

}  // namespace notes
