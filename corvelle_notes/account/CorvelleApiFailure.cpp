/*
 * Passes the sentence to the FormatError base and keeps the optional code beside it.
 */
#include "account/CorvelleApiFailure.h"

#include <utility>

namespace notes {

CorvelleApiFailure::CorvelleApiFailure(QString message, std::optional<QString> code)
    : FormatError(std::move(message)), code_(std::move(code)) {}

}  // namespace notes
