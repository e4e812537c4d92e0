/*
 * Swaps the single child of a wrapper: the old widget leaves the layout and is deleted before the
 * new one goes in, and a null child leaves the slot empty.
 */
#include "corvelle_ui/controls/WrappedChild.h"

#include <QLayout>

namespace series {

void replaceWrappedChild(QWidget* wrapper, QPointer<QWidget>& slot, QWidget* child) {
    if (child == slot) return;
    if (slot) {
        wrapper->layout()->removeWidget(slot);
        delete slot.data();
    }
    slot = child;
    if (child) {
        wrapper->layout()->addWidget(child);
        wrapper->setSizePolicy(child->sizePolicy());
    }
    wrapper->updateGeometry();
}

}  // namespace series
