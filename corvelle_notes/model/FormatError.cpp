/*
 * Builds both exceptions, keeping a UTF-8 copy so what()'s pointer outlives the call.
 */
#include "model/FormatError.h"

#include <utility>

namespace notes {

FormatError::FormatError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

StateError::StateError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

}  // namespace notes
