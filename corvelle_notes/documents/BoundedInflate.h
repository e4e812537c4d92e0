#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace notes {

// Inflates raw deflate data (RFC 1951, no zlib or gzip wrapper) into at most maxOutput
// bytes. Gives nothing when the data is not a complete deflate stream or when it would
// inflate to more than maxOutput bytes; never allocates more than maxOutput bytes.
std::optional<QByteArray> inflateRawBounded(QByteArrayView compressed, qsizetype maxOutput);

}  // namespace notes
