/*
 * Fills once, at construction, if the editor is idle and the page writable.
 */
#include "editor/FillContact.h"

namespace notes {

FillContact::FillContact(const FillContactView& view, const ContactStart& start) {
    if (!view.busy() && start.page->canWrite())
        view.fillAt(start.point);
}

}  // namespace notes
