/*
 * Hands child and parent to the base, then sets its strength and enabled state.
 */
#include "corvelle_notes/design/SoftGlassPress.h"

namespace notes {

SoftGlassPress::SoftGlassPress(QWidget* child, bool enabled, QWidget* parent)
    : series::SeriesNotesPress(child, parent) {
    setStrength(usualStrength);
    setPressEnabled(enabled);
}

}  // namespace notes
