/*
 * Keeps an owner's chat threads as a JSON array in a LocalStore and puts reads and writes for the
 * same owner in order. save() chains its write behind the owner's pending one and enters it in a
 * process-wide table; load() waits on that table's entry before it reads. The coroutines hold
 * their own copies of store, owner and text, so they do not depend on the history object.
 */
#include "coach/StudyCoachHistory.h"

#include "account/ServiceJson.h"
#include "engine/AsyncTask.h"
#include "engine/Futures.h"
#include "model/FormatError.h"
#include "model/LocalStore.h"

#include <QHash>
#include <boost/json.hpp>

namespace notes {

namespace {

// The write of each owner still running, shared by every history of the process.
struct PendingWrite {
    // Tells a finishing write whether the entry is still its own or belongs to a later save.
    int serial = 0;
    engine::SharedWait<void> wait;
};
QHash<QString, PendingWrite>& pendingWrites() {
    static QHash<QString, PendingWrite> pending;
    return pending;
}

const QString kUnreadable = QStringLiteral("会話の記録を読み込めませんでした。");

}  // namespace

struct StudyCoachHistorySteps {
    static AsyncTask<void> load(std::shared_ptr<LocalStore> store, QString owner,
                                std::shared_ptr<QList<boost::json::object>> into) {
        // A failed earlier write is ignored here; the read then takes whatever the store holds.
        try {
            const QFuture<void> waiting = StudyCoachHistory::pendingWrite(owner);
            co_await waiting;
        } catch (...) {
        }
        const QFuture<std::optional<QString>> reading = store->readStudyCoach(owner);
        const std::optional<QString> text = co_await reading;
        // With nothing stored, into keeps the threads that load() copied in, so the list is not
        // emptied.
        if (!text)
            co_return;
        boost::system::error_code error;
        const QByteArray bytes = text->toUtf8();
        const boost::json::value value =
            boost::json::parse(boost::json::string_view(bytes.constData(), std::size_t(bytes.size())), error);
        // Valid JSON that is not an array, such as {}, is refused too, while [] loads as no
        // threads.
        if (error || !value.is_array()) {
            // What could not be read is kept beside, so that this account can start again.
            try {
                const QFuture<void> aside = store->keepStudyCoachAside(owner);
                co_await aside;
            } catch (...) {
            }
            throw FormatError(kUnreadable);
        }
        into->clear();
        for (const boost::json::value& entry : value.as_array())
            if (entry.is_object())
                into->append(entry.as_object());
    }

    static AsyncTask<void> write(QFuture<void> before, std::shared_ptr<LocalStore> store, QString owner,
                                 QString text) {
        try {
            co_await before;
        } catch (...) {
        }
        const QFuture<void> writing = store->writeStudyCoach(owner, text);
        co_await writing;
    }
};

StudyCoachHistory::StudyCoachHistory(QString owner, std::shared_ptr<LocalStore> store)
    : owner_(std::move(owner)), store_(store ? std::move(store) : std::make_shared<LocalStore>()) {}

QFuture<void> StudyCoachHistory::pendingWrite(const QString& owner) {
    const auto found = pendingWrites().constFind(owner);
    return found == pendingWrites().constEnd() ? engine::readyFuture() : found->wait.subscribe();
}

QFuture<void> StudyCoachHistory::load() {
    auto into = std::make_shared<QList<boost::json::object>>(threads_);
    QFuture<void> loading = StudyCoachHistorySteps::load(store_, owner_, into);
    auto promise = engine::startedPromise<void>();
    std::weak_ptr<bool> alive = alive_;
    QList<boost::json::object>* target = &threads_;
    engine::whenDone(loading, [promise, into, target, alive](QFuture<void> done) {
        const std::exception_ptr failure = engine::failureOf(done);
        // Once the history is gone the lock fails and target, which points into it, is not
        // touched. The list is updated before the promise finishes, so a caller that waits sees
        // the result.
        if (alive.lock()) {
            if (failure)
                target->clear();
            else
                *target = *into;
        }
        if (failure)
            promise->setException(failure);
        promise->finish();
    });
    return promise->future();
}

QFuture<void> StudyCoachHistory::save() {
    boost::json::array array;
    for (qsizetype i = 0; i < threads_.size() && i < kMaxThreads; ++i)
        array.emplace_back(threads_[i]);
    const QString text = QString::fromUtf8(servicejson::encode(array));
    const QString owner = owner_;
    static int serials = 0;
    const int serial = ++serials;
    // pendingWrite() is asked before this save is entered in the table, so it returns the previous
    // write; asked later, it would return this same write.
    const QFuture<void> write = StudyCoachHistorySteps::write(pendingWrite(owner), store_, owner, text);
    engine::SharedWait<void> wait(write);
    pendingWrites().insert(owner, PendingWrite{serial, wait});
    engine::whenDone(wait.subscribe(), [owner, serial](QFuture<void>) {
        // If saves 1 and 2 of one owner overlap, the table holds serial 2 when write 1 ends, so
        // the entry stays; write 2 then removes it.
        const auto found = pendingWrites().constFind(owner);
        if (found != pendingWrites().constEnd() && found->serial == serial)
            pendingWrites().remove(owner);
    });
    return wait.subscribe();
}

}  // namespace notes
