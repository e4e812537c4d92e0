#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

namespace notes {

// The push-notification registration of the account (one instance). This platform has
// no push service: the status says so, no registration is ever held and the operations
// complete without effect; the account flows call them at the same points as elsewhere.
class NotesNotifications : public QObject {
    Q_OBJECT
public:
    static NotesNotifications* instance();

    const QString& status() const { return status_; }

    // The one-time set-up; on this platform it does nothing and succeeds.
    QFuture<void> initialize();
    // Before a login or switch: true when a registration was active and has been taken
    // down. Always false here.
    QFuture<bool> prepareAccountChange();
    // After a login or switch, when prepareAccountChange answered true.
    QFuture<void> enable(const QString& accessToken);
    // Before a logout.
    QFuture<void> disconnect(const QString& accessToken);

Q_SIGNALS:
    void statusChanged();

private:
    NotesNotifications() = default;
    void setStatus(const QString& status);

    QString status_ = QStringLiteral("通知は未設定です");
};

}  // namespace notes
