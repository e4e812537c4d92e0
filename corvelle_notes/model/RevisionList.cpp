/*
 * Throws the range errors of RevisionList, with the operation's name in the message.
 */
#include "model/RevisionList.h"

#include <string>

namespace notes::detail {

void throwRange(const char* operation) {
    throw std::out_of_range(std::string("RevisionList ") + operation + " out of range");
}

}  // namespace notes::detail
