#include "editor/FillContact.h"

namespace notes {

void FillContact::begin(const ContactStart& start) {
    if (!view_.busy() && start.page->canWrite())
        view_.fillAt(start.point);
}

}  // namespace notes
