/*
 * Holds changes to an optional id and emits changed() after storing, only when the value really
 * differs.
 */
#include "library/LibraryIdValue.h"

namespace notes {

void LibraryIdValue::setValue(const std::optional<QString>& value) {
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}

void LibraryIdValue::clear() {
    if (!m_value)
        return;
    m_value.reset();
    Q_EMIT changed();
}

}  // namespace notes
