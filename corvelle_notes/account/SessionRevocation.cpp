/*
 * Keeps given-up token pairs in secure storage until the service has confirmed their logout.
 * Callers put a pair in with enqueue() or detach(); flush() then runs a drain that posts the pairs
 * one by one and takes out the confirmed ones. Each read or read-change-write of the stored queue
 * goes through locked(), so that two of them do not overwrite each other's result, while network
 * requests run outside it. An entry is identified by its exact JSON text, which is what duplicate
 * checks, removal and the drain's record of tried entries compare.
 */
#include "account/SessionRevocation.h"

#include "account/AccountKeys.h"
#include "engine/AsyncTask.h"
#include "account/ServiceAddress.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "model/FormatError.h"
#include "model/SecureStorage.h"

#include <QSet>

#include <memory>

namespace notes {

namespace {

bool present(const std::optional<QString>& token) { return token && !token->isEmpty(); }

// The queue as stored: the JSON text of an array of texts, oldest first; an absent key is
// an empty queue.
AsyncTask<QStringList> readQueue() {
    const QFuture<std::optional<QString>> reading = SecureStorage::read(SessionRevocation::queueKey());
    const std::optional<QString> text = co_await reading;
    if (!text)
        co_return QStringList();
    boost::system::error_code error;
    const QByteArray utf8 = text->toUtf8();
    const boost::json::value value = boost::json::parse(std::string_view(utf8.constData(), size_t(utf8.size())), error);
    // An unreadable queue, empty text included, throws instead of counting as empty. appendEntry()
    // and removeEntry() therefore stop before they write, and the stored text is not replaced by a
    // shorter queue.
    if (error || !value.is_array())
        throw FormatError(QStringLiteral("Invalid revocation queue"));
    QStringList queue;
    // Elements other than texts are skipped, so they are also missing from the list that a later
    // writeQueue() stores.
    for (const boost::json::value& element : value.as_array())
        if (element.is_string())
            queue.append(servicejson::text(element.as_string()));
    co_return queue;
}

// Writes the queue back, or deletes the key when it is empty.
QFuture<void> writeQueue(const QStringList& queue) {
    if (queue.isEmpty())
        return SecureStorage::remove(SessionRevocation::queueKey());
    boost::json::array array;
    for (const QString& entry : queue)
        array.push_back(servicejson::string(entry));
    return SecureStorage::write(SessionRevocation::queueKey(), servicejson::encodeText(array));
}

// The same pair has to give the same text each time, so the members are always inserted in this
// order: {"access":"a1","refresh":"r1"}. An absent token is written as null and an empty one as
// "", which makes two different entries.
QString entryText(const std::optional<QString>& access, const std::optional<QString>& refresh) {
    boost::json::object entry;
    entry["access"] = servicejson::textOrNull(access);
    entry["refresh"] = servicejson::textOrNull(refresh);
    return servicejson::encodeText(entry);
}

// Run it through locked(), since it reads the queue, changes it and writes it back across two
// waits. The entry is taken by value because the coroutine can still need it after the caller has
// returned.
AsyncTask<void> appendEntry(QString entry) {
    const QFuture<QStringList> reading = readQueue();
    QStringList queue = co_await reading;
    if (queue.contains(entry))
        co_return;
    queue.append(entry);
    const QFuture<void> writing = writeQueue(queue);
    co_await writing;
}

// Reads the queue afresh instead of taking the drain's copy: a pair queued while the request was
// under way would be lost if the older list were written back.
AsyncTask<void> removeEntry(QString entry) {
    const QFuture<QStringList> reading = readQueue();
    QStringList queue = co_await reading;
    queue.removeAll(entry);
    const QFuture<void> writing = writeQueue(queue);
    co_await writing;
}

AsyncTask<bool> queueHolds(std::optional<QString> access, std::optional<QString> refresh) {
    const QFuture<QStringList> reading = readQueue();
    const QStringList queue = co_await reading;
    co_return SessionRevocation::holds(queue, access, refresh);
}

// With the token "a1", a stored {"token":"b2"} stays, while {"token":"a1"} is deleted, and so is
// text that is not a JSON object. When `token` is none, only a session without a text "token"
// counts as the same one.
AsyncTask<void> forgetTask(std::optional<QString> token) {
    const QFuture<std::optional<QString>> reading = SecureStorage::read(accountkeys::kAccount);
    const std::optional<QString> text = co_await reading;
    if (text) {
        const std::optional<boost::json::object> session = servicejson::parseObject(*text);
        // Another account has signed in since: its session stays.
        if (session && servicejson::textMember(*session, "token") != token)
            co_return;
    }
    const QFuture<void> removing = SecureStorage::remove(accountkeys::kAccount);
    co_await removing;
}

}  // namespace

// The steps that run under the queue's lock or across the network.
struct RevocationSteps {
    static AsyncTask<void> detach(SessionRevocation* self, std::optional<QString> access,
                                  std::function<QFuture<void>()> followUp, std::optional<QString> refresh) {
        // The pair is queued before the follow-up runs, so that a follow-up which deletes the
        // tokens finds them already stored. A failure is kept in a variable because co_await is
        // not allowed inside a catch block and the follow-up has to run first.
        std::exception_ptr queueFailure;
        try {
            const QFuture<void> queueing = self->enqueue(access, refresh);
            co_await queueing;
        } catch (...) {
            queueFailure = std::current_exception();
        }
        const QFuture<void> following = followUp();
        co_await following;
        if (queueFailure)
            std::rethrow_exception(queueFailure);
        startDetached(self->flush());
    }

    // Sends the queued pairs in order, one request at a time. A confirmed pair leaves the
    // queue; a pair the service answers without confirming (refused, unknown, already
    // expired, an unreadable reply) stays and the drain goes on with the next one. Only a
    // request that got no answer (no network, time-out) ends the drain, since the pairs
    // behind it would fare no better. Each pair is tried once per drain.
    static AsyncTask<void> drain(SessionRevocation* self) {
        const auto client = std::make_unique<ServiceHttpClient>();
        QSet<QString> tried;
        for (;;) {
            // The queue is read again in each round, so pairs added during the drain are sent too.
            // Take [A, B] with A refused: A stays, B is sent and removed, the third round finds
            // only the tried A and the drain ends. The lock covers just the read, so enqueue()
            // need not wait for a request that may last until its time-out.
            const QFuture<QStringList> reading =
                self->locked<QStringList>([] { return QFuture<QStringList>(readQueue()); });
            const QStringList queue = co_await reading;
            std::optional<QString> next;
            for (const QString& entry : queue) {
                if (!tried.contains(entry)) {
                    next = entry;
                    break;
                }
            }
            if (!next)
                co_return;
            // Marked before any outcome is known: each `continue` below leaves the entry in the
            // queue, and without the mark the next round would pick it again, endlessly.
            tried.insert(*next);

            // An element that is not a pair can never be sent: it stays where it is.
            const std::optional<boost::json::object> pair = servicejson::parseObject(*next);
            if (!pair)
                continue;
            const std::optional<QString> access = servicejson::textMember(*pair, "access");
            const std::optional<QString> refresh = servicejson::textMember(*pair, "refresh");

            HttpHeaders headers = {{"Content-Type", "application/json"}};
            // Either token may be missing, since enqueue() asks for only one of them. A missing
            // access token means no Authorization header, a missing refresh token an empty JSON
            // object as the body.
            if (present(access))
                headers.append({"Authorization", "Bearer " + access->toUtf8()});
            boost::json::object body;
            if (present(refresh))
                body["refresh_token"] = servicejson::string(*refresh);

            HttpReply reply;
            try {
                const QFuture<HttpReply> posting =
                    client->post(ServiceAddress::endpoint(QStringLiteral("logout.php")), headers,
                                 servicejson::encode(body), SessionRevocation::kTimeoutMs);
                reply = co_await posting;
            } catch (const HttpFailure&) {
                co_return;
            }
            // Status 200 alone does not confirm anything; the reply must also carry "ok" as the
            // literal true before the entry may leave the queue.
            if (reply.status != 200)
                continue;
            const std::optional<boost::json::object> answer = servicejson::parseReply(reply.body, reply.contentType);
            if (!answer || !servicejson::isTrue(*answer, "ok"))
                continue;

            const QString confirmed = *next;
            const QFuture<void> removing =
                self->locked<void>([confirmed] { return QFuture<void>(removeEntry(confirmed)); });
            co_await removing;
        }
    }
};

const QString& SessionRevocation::queueKey() {
    static const QString key = QStringLiteral("notes_account_pending_revocations_v1");
    return key;
}

QFuture<void> SessionRevocation::enqueue(std::optional<QString> access, std::optional<QString> refresh) {
    if (!present(access) && !present(refresh))
        return readyFuture();
    const QString entry = entryText(access, refresh);
    return locked<void>([entry] { return QFuture<void>(appendEntry(entry)); });
}

QFuture<void> SessionRevocation::detach(std::optional<QString> access, std::function<QFuture<void>()> followUp,
                                        std::optional<QString> refresh) {
    return RevocationSteps::detach(this, std::move(access), std::move(followUp), std::move(refresh));
}

QFuture<void> SessionRevocation::flush() {
    if (drain_)
        return drain_->subscribe();
    // The number tells drains apart. When the callback of an ended drain runs after a newer one
    // has started, the numbers differ and the newer drain_ is left in place.
    const quint64 serial = ++drainSerial_;
    QFuture<void> running = RevocationSteps::drain(this);
    // A drain that has already ended, for instance on an empty queue read without waiting, must
    // not be stored as the running one.
    if (running.isFinished())
        return running;
    drain_.emplace(running);
    // The drain is forgotten when it ends; the callers' futures finish after that.
    QFuture<void> watched = drain_->subscribe();
    engine::whenDone(watched, [this, serial](QFuture<void>) {
        if (drainSerial_ == serial)
            drain_.reset();
    });
    return drain_->subscribe();
}

QFuture<bool> SessionRevocation::holdsEither(std::optional<QString> access, std::optional<QString> refresh) {
    return locked<bool>([access, refresh] { return QFuture<bool>(queueHolds(access, refresh)); });
}

QFuture<void> SessionRevocation::forgetAccount(std::optional<QString> token) { return forgetTask(std::move(token)); }

bool SessionRevocation::holds(const QStringList& queue, const std::optional<QString>& access,
                              const std::optional<QString>& refresh) {
    for (const QString& entry : queue) {
        const std::optional<boost::json::object> pair = servicejson::parseObject(entry);
        if (!pair)
            continue;
        // One matching token is enough, and each is compared only with its own member. With
        // {"access":"a1","refresh":"r1"} queued, the pair a2 and r1 matches through its refresh
        // token. present() keeps an absent token from equalling an absent member.
        if ((present(access) && servicejson::textMember(*pair, "access") == access) ||
            (present(refresh) && servicejson::textMember(*pair, "refresh") == refresh))
            return true;
    }
    return false;
}

QFuture<QStringList> SessionRevocation::pending() {
    return locked<QStringList>([] { return QFuture<QStringList>(readQueue()); });
}

}  // namespace notes
