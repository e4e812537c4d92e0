#pragma once

// A text or none that listeners can follow: the library grid's open swipe row and drop
// candidate (notebook or folder ids), the editor's drafting-aid read-out.

#include <QObject>
#include <QString>

#include <optional>

namespace notes {

class ObservableText : public QObject {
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
