#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace notes {

// A failure of the picture or PDF facility (bytes it cannot open or decode, a page it does
// not have), with a message for logs; callers show sentences of their own. One class per
// kind, told apart by the tag, so that a caller can catch the kind it handles. Derives
// from QException so that a failure inside a worker reaches the future as this same type.
template <typename Tag>
class EngineError : public QException {
public:
    explicit EngineError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    void raise() const override { throw *this; }
    EngineError* clone() const override { return new EngineError(*this); }

private:
    QString message_;
    QByteArray utf8_;
};

}  // namespace notes
