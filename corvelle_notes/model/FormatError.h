#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace notes {

// A stored record that cannot be read: a value of the wrong type, a missing required
// member, broken base64 or JSON text, or a rule of the format that the content breaks.
// Derives from QException so that a failure inside a background reader reaches the
// caller's future as this same type.
class FormatError : public QException {
public:
    explicit FormatError(QString message);

    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    void raise() const override { throw *this; }
    FormatError* clone() const override { return new FormatError(*this); }

private:
    QString message_;
    QByteArray utf8_;
};

// An operation asked of a record in a state that does not allow it (a programming error
// of the caller, for example writing a summary-only notebook).
class StateError : public QException {
public:
    explicit StateError(QString message);

    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    void raise() const override { throw *this; }
    StateError* clone() const override { return new StateError(*this); }

private:
    QString message_;
    QByteArray utf8_;
};

}  // namespace notes
