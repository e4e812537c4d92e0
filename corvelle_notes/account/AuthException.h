#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

#include <optional>

namespace notes {

// The failure of the account pages' calls (profile, settings, referrals, device-login
// approval) and of the account forms: the sentence to show, a code ("session_changed",
// "network_error" or the service's own, such as "email_not_verified") and the HTTP status
// when the service answered with a failure.
class AuthException : public QException {
public:
    AuthException(QString message, std::optional<QString> code = std::nullopt, std::optional<int> status = std::nullopt);

    const QString& message() const { return message_; }
    const std::optional<QString>& code() const { return code_; }
    const std::optional<int>& status() const { return status_; }

    const char* what() const noexcept override { return utf8_.constData(); }
    void raise() const override { throw *this; }
    AuthException* clone() const override { return new AuthException(*this); }

private:
    QString message_;
    std::optional<QString> code_;
    std::optional<int> status_;
    QByteArray utf8_;
};

}  // namespace notes
