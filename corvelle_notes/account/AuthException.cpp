/*
 * Stores the failure's parts and encodes the message once, for what() to point into.
 */
#include "account/AuthException.h"

#include <utility>

namespace notes {

AuthException::AuthException(QString message, std::optional<QString> code, std::optional<int> status)
    : message_(std::move(message)), code_(std::move(code)), status_(status), utf8_(message_.toUtf8()) {}

}  // namespace notes
