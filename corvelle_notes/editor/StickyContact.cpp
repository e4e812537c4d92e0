#include "editor/StickyContact.h"

#include "editor/EditorScreenState.h"

namespace notes {

void StickyContact::begin(const ContactStart& start) { editor_.editText(start.point); }

}  // namespace notes
