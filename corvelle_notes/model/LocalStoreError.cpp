/*
 * Passes the message to std::runtime_error as UTF-8, which message() decodes.
 */
#include "model/LocalStoreError.h"

namespace notes {

LocalStoreError::LocalStoreError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

}  // namespace notes
