/*
 * Keeps a running count of consecutive visit days in a small JSON file and decides from it whether
 * to ask for the review prompt. Each visit waits for the one before it, then reads the file, works
 * out the new streak, writes the object back and, only after a successful write, may invoke the
 * platform channel. The strict order matters because a visit rewrites the whole object: two
 * overlapping ones could both read the old state and both ask.
 */
#include "shell/NotesReviewRequest.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"
#include "model/LocalDateTime.h"
#include "model/LocalStore.h"

#include <boost/json.hpp>

namespace notes {

namespace {

constexpr qint64 kMicrosecondsPerDay = 86'400'000'000;

// Midnight of the local calendar day of `now`.
LocalDateTime midnightOf(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDate date = local.date();
    return *LocalDateTime::fromFields(date.year(), date.month(), date.day());
}

}  // namespace

// One visit on its way through the chain.
struct NotesReviewRequest::Visit {
    QDateTime now;
    std::function<bool()> eligible;
    std::shared_ptr<QPromise<void>> done = engine::startedPromise<void>();
    // The chain's own copy: a future is continued from once, and the caller's is theirs.
    std::shared_ptr<QPromise<void>> chained = engine::startedPromise<void>();

    // Each way out of run() has to come through here, since the next visit starts only when
    // `chained` is done. `done` is finished first, so the caller's future ends before the next
    // visit begins.
    void finish() {
        done->finish();
        chained->finish();
    }
};

NotesReviewRequest& NotesReviewRequest::instance() {
    // Never deleted, so the `this` held by pending continuations stays valid until the process
    // ends.
    static NotesReviewRequest* request = new NotesReviewRequest();
    return *request;
}

NotesReviewRequest::NotesReviewRequest(const QString& supportFolder)
    : store_(std::make_unique<LocalStore>(LocalStoreOptions{
          .supportFolder = supportFolder.isEmpty() ? std::function<QString()>{}
                                                   : std::function<QString()>([supportFolder] { return supportFolder; }),
      })),
      chain_(engine::readyFuture()) {}

// Defined here because the header only declares LocalStore, and the unique_ptr needs the full type
// to destroy it.
NotesReviewRequest::~NotesReviewRequest() = default;

bool NotesReviewRequest::platformRequests() {
#if defined(Q_OS_IOS) || defined(Q_OS_ANDROID)
    return true;
#else
    return false;
#endif
}

QFuture<void> NotesReviewRequest::visit(const QDateTime& now, std::function<bool()> eligible) {
    auto visit = std::make_shared<Visit>();
    visit->now = now;
    visit->eligible = std::move(eligible);
    // The chain's end is replaced before waiting on the old one, so a further call to visit()
    // queues behind this visit. The constructor's ready future lets the first visit start without
    // a predecessor.
    const QFuture<void> previous = std::exchange(chain_, visit->chained->future());
    engine::whenDone(previous, [this, visit](QFuture<void>) { run(visit); });
    return visit->done->future();
}

void NotesReviewRequest::run(const std::shared_ptr<Visit>& visit) {
    engine::whenDone(store_->readReviewUsage(), [this, visit](QFuture<std::optional<QString>> read) {
        boost::json::object usage;
        std::optional<LocalDateTime> lastDay;
        qint64 storedStreak = 1;
        try {
            const std::optional<QString> text = engine::takeResult(read);
            if (text) {
                boost::json::value parsed = jsonfield::parseText(text->toUtf8());
                jsonfield::dropNonFinite(parsed);  // kept members write back as JSON
                if (!parsed.is_object())
                    throw std::runtime_error("the usage is not an object");
                usage = std::move(parsed.as_object());
            }
            if (const boost::json::value* value = usage.if_contains("lastDay")) {
                if (!value->is_string())
                    throw std::runtime_error("lastDay is not text");
                const boost::json::string& stored = value->get_string();
                lastDay = LocalDateTime::parse(QString::fromUtf8(stored.data(), qsizetype(stored.size())));
            }
            if (const boost::json::value* value = usage.if_contains("streak")) {
                if (!value->is_int64() && !value->is_uint64())
                    throw std::runtime_error("streak is not an integer");
                storedStreak = value->to_number<qint64>();
            }
        } catch (...) {
            // A failed read, malformed JSON or a member of the wrong type ends the visit before
            // anything is written, so the stored file stays as it was and the day is not counted.
            visit->finish();
            return;
        }

        const LocalDateTime today = midnightOf(visit->now);
        const qint64 sinceLast = lastDay ? today.toEpochMicroseconds() - lastDay->toEpochMicroseconds() : 0;
        if (lastDay && sinceLast < 0) {  // the clock was set back
            visit->finish();
            return;
        }
        // A difference of 86'400'000'000 gives 1, so a stored streak of 1 becomes 2. A difference
        // of 0 is another visit on the same day and keeps the streak; three times that value gives
        // 3, and the streak starts again at 1, as it does without a stored day.
        const qint64 days = sinceLast / kMicrosecondsPerDay;
        qint64 streak = 1;
        if (lastDay && days == 0)
            streak = storedStreak;
        else if (lastDay && days == 1)
            streak = storedStreak + 1;
        usage["lastDay"] = today.toIso8601().toStdString();
        usage["streak"] = streak;
        const boost::json::value* requested = usage.if_contains("requested");
        const bool alreadyRequested = requested && requested->is_bool() && requested->get_bool();
        // `eligible` is reached only with a streak of 2 or more and no earlier request. When it
        // answers false, the streak is still saved without `requested`, so a later visit on the
        // same day can ask again.
        const bool ask = streak >= 2 && !alreadyRequested && visit->eligible();
        if (ask)
            usage["requested"] = true;

        const QByteArray text = jsonfield::writeText(usage);
        engine::whenDone(store_->writeReviewUsage(QString::fromUtf8(text)), [visit, ask](QFuture<void> written) {
            // `requested` is on disk before the prompt is asked for, which keeps a second request
            // from following a crash in between. After a failed write no request is made.
            // `eligible` is asked again because the answer may have changed during the write.
            if (engine::failureOf(written) || !ask || !visit->eligible() || !platformRequests()) {
                visit->finish();
                return;
            }
            // The channel's answer is ignored: success and failure both just finish the visit, so
            // the caller never sees an error.
            engine::whenDone(engine::MethodChannel(QString::fromLatin1(kChannel)).invoke(QStringLiteral("request")),
                             [visit](QFuture<engine::MethodResult>) { visit->finish(); });
        });
    });
}

}  // namespace notes
