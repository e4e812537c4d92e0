/*
 * Tests single UTF-16 units, which is enough because no White_Space character lies outside the
 * 16-bit range.
 */
#include "model/Whitespace.h"

namespace notes {

bool isWhitespace(QChar c) {
    const char16_t u = c.unicode();
    if (u <= 0x20)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D);
    switch (u) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

QStringView trimmedWhitespace(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhitespace(text[start]))
        ++start;
    while (end > start && isWhitespace(text[end - 1]))
        --end;
    // Text of only white space gives an empty view. The result points into the caller's characters
    // and must not outlive them.
    return text.sliced(start, end - start);
}

}  // namespace notes
