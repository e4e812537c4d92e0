#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace notes {

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF, no truncated sequence. The one check of the code base: stored files,
// archive names and document bodies all use it.
bool isStrictUtf8(QByteArrayView bytes);

// The text of strict UTF-8 bytes, or nothing when they are not well-formed.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes);

}  // namespace notes
