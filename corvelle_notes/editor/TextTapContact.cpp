#include "editor/TextTapContact.h"

#include "editor/EditorScreenState.h"

namespace notes {

void TextTapContact::begin(const ContactStart& start) { editor_.editText(start.point); }

}  // namespace notes
