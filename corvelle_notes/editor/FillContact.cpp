#include "editor/FillContact.h"

#include "editor/EditorScreenState.h"

namespace notes {

void FillContact::begin(const ContactStart& start) {
    if (!editor_.busy && start.page->canWrite())
        editor_.fillAt(start.point);
}

}  // namespace notes
