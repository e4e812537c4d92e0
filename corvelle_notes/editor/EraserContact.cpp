#include "editor/EraserContact.h"

#include "editor/EditorScreenState.h"

namespace notes {

void EraserContact::begin(const ContactStart& start) { editor_.eraseAt(start.point); }

bool EraserContact::move(QPointF point, const series::PointerEvent&) {
    editor_.eraseAt(point);
    return true;
}

void EraserContact::finished(const series::PointerEvent& event) {
    // After the eraser, back to the saved pen when the preferences ask for it.
    if (event.isUp())
        editor_.returnFromEraser();
}

}  // namespace notes
