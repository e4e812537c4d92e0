/*
 * Holds an optional text and sends changed() after storing, only when the value really differs.
 */
#include "shell/ObservableText.h"

namespace notes {

void ObservableText::setValue(const std::optional<QString>& value) {
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}

void ObservableText::clear() {
    if (!m_value)
        return;
    m_value.reset();
    Q_EMIT changed();
}

}  // namespace notes
