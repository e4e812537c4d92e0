#pragma once

#include "account/SerialTaskQueue.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace notes {

// The queue of token pairs that the device gave up (logout, logout of a saved account),
// kept in secure storage under "notes_account_pending_revocations_v1", and its drain,
// which asks the service to revoke them through "/api/logout.php". A pair leaves the
// queue only when the service confirmed its revocation, so a logout made offline is
// revoked at a later start; a pair the service refuses stays queued but does not hold up
// the pairs behind it.
class SessionRevocation {
public:
    static constexpr qint64 kTimeoutMs = 5'000;
    static const QString& queueKey();

    // Queues a pair (once: a pair already queued is not added again); the wait ends when
    // the queue is written. Both tokens absent or empty: nothing happens.
    QFuture<void> enqueue(std::optional<QString> access, std::optional<QString> refresh);

    // Queues a pair, runs the caller's follow-up (also when queueing failed, whose
    // failure is then passed on) and starts a drain without waiting for it.
    QFuture<void> detach(std::optional<QString> access, std::function<QFuture<void>()> followUp,
                         std::optional<QString> refresh);

    // Starts a drain, or joins the one that runs; the wait ends with the drain.
    QFuture<void> flush();

    // True when a queued pair holds this access token or this refresh token (empty
    // tokens match nothing).
    QFuture<bool> holdsEither(std::optional<QString> access, std::optional<QString> refresh);

    // Deletes "notes_account" unless it holds another account's session (a JSON object
    // whose "token" differs from `token`).
    static QFuture<void> forgetAccount(std::optional<QString> token);

    // The queue as stored, oldest first.
    QFuture<QStringList> pending();
    // True when an element of `queue` holds this access token or this refresh token.
    static bool holds(const QStringList& queue, const std::optional<QString>& access,
                      const std::optional<QString>& refresh);

    bool isDraining() const { return drain_.has_value(); }

private:
    friend struct RevocationSteps;

    template <typename T>
    QFuture<T> locked(std::function<QFuture<T>()> task) {
        return lock_.run<T>(std::move(task));
    }

    SerialTaskQueue lock_;
    std::optional<SharedWait<void>> drain_;
    quint64 drainSerial_ = 0;
};

}  // namespace notes
