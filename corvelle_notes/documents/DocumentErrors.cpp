/*
 * Builds and throws the document errors; each DocumentTypeError keeps a UTF-8 copy of its text
 * that what() points into.
 */
#include "documents/DocumentErrors.h"

namespace notes {

DocumentTypeError::DocumentTypeError(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8()) {}

void failFormat(const char* utf8Message) {
    throw FormatError(QString::fromUtf8(utf8Message));
}

void failType(const char* message) {
    throw DocumentTypeError(QString::fromUtf8(message));
}

}  // namespace notes
