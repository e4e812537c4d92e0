#pragma once

// The platform's local authentication, reached over the local-authentication channel:
// whether biometrics can be checked, which are enrolled, and the biometric prompt.

#include <QFuture>
#include <QString>

#include <stdexcept>

namespace notes {

// The platform refused or could not show the prompt.
class LocalAuthenticationError : public std::runtime_error {
public:
    LocalAuthenticationError(const QString& code, const QString& message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), code_(code) {}
    const QString& code() const { return code_; }

private:
    QString code_;
};

// The biometric prompt with `reason`: biometrics only, no dialogs of the platform's own,
// not sticky (leaving the foreground ends it), a sensitive transaction. False without
// biometrics or without an enrolled one, and when the user does not pass; a failed
// future (LocalAuthenticationError) when the platform answers with an error.
QFuture<bool> authenticateWithBiometrics(const QString& reason);

}  // namespace notes
