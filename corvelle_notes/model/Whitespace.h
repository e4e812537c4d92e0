#pragma once

#include <QChar>
#include <QStringView>

namespace notes {

// White space as the records trim it: every character of the Unicode White_Space
// property (the ideographic space included) and the byte-order mark.
bool isWhitespace(QChar c);

// The text without white space at both ends.
QStringView trimmedWhitespace(QStringView text);

// True when the text is empty or only white space.
inline bool isBlank(QStringView text) {
    return trimmedWhitespace(text).isEmpty();
}

}  // namespace notes
