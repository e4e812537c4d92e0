#pragma once

#include "model/FormatError.h"

#include <QException>
#include <QString>

namespace notes {

// Refusals of a document's content or structure are FormatErrors whose message is a
// Japanese sentence that callers show to the user unchanged.

// A value of the wrong kind where a list, map or text was required. Callers report it
// with their own generic sentence instead of its message. Derives from QException so
// that a failure inside a background job reaches the caller's future as this type.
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

// Throws a FormatError with the UTF-8 message.
[[noreturn]] void failFormat(const char* utf8Message);
// Throws a DocumentTypeError.
[[noreturn]] void failType(const char* message);

}  // namespace notes
