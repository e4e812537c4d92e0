#pragma once

// An observable notebook or folder id, or none: the library grid's open swipe row (the
// one row that is being swiped or shows its delete capsule, shared by all rows) and the
// screen's drop candidate over a sidebar folder row.

#include <QObject>
#include <QString>

#include <optional>

namespace notes {

class LibraryIdValue : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<QString>& value() const { return m_value; }
    // Sends changed() when the value differs.
    void setValue(const std::optional<QString>& value);
    void setValue(const QString& value) { setValue(std::optional<QString>(value)); }
    void clear();

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_value;
};

}  // namespace notes
