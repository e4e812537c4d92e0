/*
 * Hands the contact's start point straight to the callback that opens text.
 */
#include "editor/TextTapContact.h"

namespace notes {

void TextTapContact::begin(const ContactStart& start) { openText_(start.point); }

}  // namespace notes
