#pragma once

#include <QException>
#include <QString>

namespace notes {

// A refusal of a document's content or structure. The message is a Japanese sentence
// that callers show to the user unchanged. Derives from QException so that a failure
// inside a background job reaches the caller's future as this same type.
class DocumentFormatError : public QException {
public:
    explicit DocumentFormatError(QString message);

    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    void raise() const override { throw *this; }
    DocumentFormatError* clone() const override { return new DocumentFormatError(*this); }

private:
    QString message_;
    QByteArray utf8_;
};

// A value of the wrong kind where a list, map or text was required. Callers report it
// with their own generic sentence instead of its message.
class DocumentTypeError : public QException {
public:
    explicit DocumentTypeError(QString message);

    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    void raise() const override { throw *this; }
    DocumentTypeError* clone() const override { return new DocumentTypeError(*this); }

private:
    QString message_;
    QByteArray utf8_;
};

[[noreturn]] void failFormat(const char* utf8Message);
[[noreturn]] void failType(const char* message);

}  // namespace notes
