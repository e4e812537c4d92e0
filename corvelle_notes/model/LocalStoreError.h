#pragma once

#include <QString>

#include <stdexcept>

namespace notes {

// A failure of the file store: a file-system error ("write <path>: No space left on
// device") or a refused argument or file ("Invalid ID", "Invalid notebook"). The
// messages are for programmers; the catalogue and the features show their own sentences.
class LocalStoreError : public std::runtime_error {
public:
    explicit LocalStoreError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace notes
