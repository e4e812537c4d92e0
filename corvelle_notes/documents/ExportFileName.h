#pragma once

#include <QString>

namespace notes {

// The file name of a notebook exported as PDF or image: the title with every UTF-16 unit
// that is not an ASCII letter, digit or underscore, kana (U+3040..U+30FF), a CJK
// ideograph (U+4E00..U+9FFF), a space or a hyphen replaced by "_", then "." and the
// extension. No separator or control character survives, so the name stays one name. A
// stem that is empty or spaces only becomes "Quillvane".
QString exportFileName(const QString& title, const QString& extension);

}  // namespace notes
